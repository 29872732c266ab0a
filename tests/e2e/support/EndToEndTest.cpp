#include "EndToEndTest.h"

#include "support/ScopedSettingsFolder.h"

EndToEndTest::EndToEndTest() :
    root (juce::File::createTempFile ("pelvano-e2e"))
{
    root.getChildFile ("home").createDirectory();
    root.getChildFile ("config").createDirectory();
    root.getChildFile ("runtime").createDirectory();
    ::chmod (root.getChildFile ("runtime").getFullPathName().toRawUTF8(), 0700);
}

EndToEndTest::~EndToEndTest()
{
    processes.clear();
    root.deleteRecursively();
}

void EndToEndTest::SetUp()
{
    if (! server.isRunning())
        GTEST_SKIP() << "no X server (Xvfb) could be started";
}

PanelProcess::Environment EndToEndTest::makeEnvironment() const
{
    return {
        { "DISPLAY", server.getDisplayName().toStdString() },
        { "HOME", root.getChildFile ("home").getFullPathName().toStdString() },
        { "XDG_CONFIG_HOME", root.getChildFile ("config").getFullPathName().toStdString() },
        { "XDG_RUNTIME_DIR", root.getChildFile ("runtime").getFullPathName().toStdString() },
        { "PELVANO_HW_SOCKET", getHwSocketPath().toStdString() },
        { "PATH", juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin").toStdString() },
        { "ASAN_OPTIONS", juce::SystemStats::getEnvironmentVariable ("ASAN_OPTIONS", {}).toStdString() },
        { "UBSAN_OPTIONS", juce::SystemStats::getEnvironmentVariable ("UBSAN_OPTIONS", {}).toStdString() },
        { "LSAN_OPTIONS", juce::SystemStats::getEnvironmentVariable ("LSAN_OPTIONS", {}).toStdString() },
    };
}

PanelProcess& EndToEndTest::startPanel (const juce::StringArray& arguments)
{
    processes.push_back (std::make_unique<PanelProcess> (arguments, makeEnvironment()));
    return *processes.back();
}

PanelProcess& EndToEndTest::startPanelIn (const PanelProcess::Environment& environment, PanelProcess::ErrorOutput errorOutput)
{
    processes.push_back (std::make_unique<PanelProcess> (juce::StringArray(), environment, errorOutput));
    return *processes.back();
}

juce::String EndToEndTest::getHwSocketPath() const
{
    return root.getChildFile ("runtime").getChildFile ("hw.sock").getFullPathName();
}

PanelProcess& EndToEndTest::startProgram (const juce::String& binary, const juce::StringArray& arguments)
{
    processes.push_back (std::make_unique<PanelProcess> (binary, arguments, makeEnvironment()));
    return *processes.back();
}

int EndToEndTest::runHw (const juce::StringArray& arguments, juce::String* output) const
{
    juce::StringArray command { "env", "PELVANO_HW_SOCKET=" + getHwSocketPath(), PELVANO_HW_PATH };
    command.addArray (arguments);

    juce::ChildProcess process;

    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return -1;

    const auto text = process.readAllProcessOutput();

    if (! process.waitForProcessToFinish (20000))
        return -1;

    if (output != nullptr)
        *output = text;

    return (int) process.getExitCode();
}

XWindowId EndToEndTest::startPanelAndWaitForWindow (const juce::StringArray& arguments)
{
    startPanel (arguments);
    const auto window = windows.waitForWindow (windowTitle, 20000);
    EXPECT_NE (window, 0u) << "the panel's window did not appear";
    return window;
}

PanelProcess& EndToEndTest::startPanelAtFullSize()
{
    juce::StringPairArray values;
    values.set ("WindowPosition", juce::String (fullSizeX) + " " + juce::String (fullSizeY) + " 748 608");
    writeSettings (values);
    return restartPanel();
}

PanelProcess& EndToEndTest::restartPanel()
{
    auto& process = startPanel();
    panelWindow = windows.waitForWindow (windowTitle, 20000);

    // The interface is reported once the message loop runs; give the controls time to show.
    juce::Thread::sleep (1000);
    return process;
}

juce::File EndToEndTest::getSettingsFile() const
{
    return root.getChildFile ("config").getChildFile ("Pelvano").getChildFile ("Pelvano.settings");
}

void EndToEndTest::writeSettings (const juce::StringPairArray& values) const
{
    getSettingsFile().getParentDirectory().createDirectory();
    getSettingsFile().replaceWithText (makeSettingsText (values));
}

void EndToEndTest::writeSettingsBytes (const juce::MemoryBlock& bytes) const
{
    getSettingsFile().getParentDirectory().createDirectory();
    getSettingsFile().replaceWithData (bytes.getData(), bytes.getSize());
}

std::optional<juce::String> EndToEndTest::readSetting (const juce::String& key) const
{
    const auto xml = juce::parseXML (getSettingsFile());

    if (xml == nullptr)
        return std::nullopt;

    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == key)
            return value->getStringAttribute ("val");

    return std::nullopt;
}

bool EndToEndTest::waitForSetting (const juce::String& key,
                                   const std::function<bool (const std::optional<juce::String>&)>& condition,
                                   int timeoutMs) const
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition (readSetting (key)))
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;

        juce::Thread::sleep (50);
    }

    return true;
}

bool EndToEndTest::xdotool (const juce::StringArray& arguments) const
{
    juce::StringArray command { "env", "DISPLAY=" + server.getDisplayName(), "xdotool" };
    command.addArray (arguments);

    juce::ChildProcess process;
    return process.start (command, 0) && process.waitForProcessToFinish (10000) && process.getExitCode() == 0;
}

bool EndToEndTest::drag (juce::Point<int> from, juce::Point<int> to) const
{
    if (! xdotool ({ "mousemove", juce::String (from.x), juce::String (from.y), "mousedown", "1" }))
        return false;

    constexpr int steps = 10;

    for (int i = 1; i <= steps; ++i)
    {
        const auto at = from + (to - from) * i / steps;
        xdotool ({ "mousemove", juce::String (at.x), juce::String (at.y) });
        juce::Thread::sleep (15);
    }

    return xdotool ({ "mouseup", "1" });
}

bool EndToEndTest::clickAt (juce::Point<int> at) const
{
    return xdotool ({ "mousemove", juce::String (at.x), juce::String (at.y), "click", "1" });
}

double EndToEndTest::distance (const juce::Image& shot, const juce::Image& artwork, juce::Rectangle<int> area)
{
    double sum = 0.0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto a = shot.getPixelAt (x, y + menuStripHeight);
            const auto b = artwork.getPixelAt (x, y);
            sum += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
        }
    }

    return sum / (area.getWidth() * area.getHeight());
}

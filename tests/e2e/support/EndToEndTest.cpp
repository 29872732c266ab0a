/*
 * Runs the panel on an X server of the test's own and compares what the screen shows with artwork
 * rendered in the test process. The constructor lays out a temporary folder, makeEnvironment
 * builds the variables that point programs at it, and the start methods keep their processes in
 * one list, which the destructor empties before the folder goes. Window positions come from
 * WindowProbe in screen coordinates; the menu strip's height has to be taken off to reach artwork
 * coordinates. Settings must be written before the start that is to read them. The artwork checks
 * use panelWindow, which restartPanel fills in.
 */
#include "EndToEndTest.h"

#include "Xdotool.h"

#include "device/ArrivalRestore.h"
#include "panel/PanelBackgrounds.h"
#include "support/RemoveFolder.h"
#include "support/ScopedSettingsFolder.h"

namespace
{
constexpr int controlsTimeoutMs = 20000;

/** The row of dB read-outs as shares of the artwork's height: they hold text exactly while the
    controls show, whatever the faders' positions. */
constexpr float readOutTop = 0.710616f, readOutHeight = 0.0496575f;

// Counts a pixel when its red, green and blue differences add up to more than 48, so slight colour
// differences pass: 16 on each channel makes 48 and does not count, while 17, 16 and 16 make 49
// and do. Alpha is ignored, and the area must lie within both images.
int countDifferingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);

            if (std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue()) > 48)
                ++count;
        }
    }

    return count;
}
} // namespace

EndToEndTest::EndToEndTest() :
    EndToEndTest (0)
{
}

EndToEndTest::EndToEndTest (int serverDotsPerInch, juce::Point<int> screenSize) :
    server (serverDotsPerInch, screenSize),
    root (juce::File::createTempFile ("pelvano-e2e"))
{
    // createTempFile only picks an unused name; the root folder comes into being here, because
    // createDirectory also creates missing parents.
    root.getChildFile ("home").createDirectory();
    root.getChildFile ("config").createDirectory();
    // XDG_RUNTIME_DIR is meant to be open to its owner alone, hence the mode 0700 set below.
    root.getChildFile ("runtime").createDirectory();
    ::chmod (root.getChildFile ("runtime").getFullPathName().toRawUTF8(), 0700);

    // The only font the panel finds is unlike its own, so that text it drew in any face but its
    // own would show on screen.
    root.getChildFile ("fonts").createDirectory();
    juce::File (PELVANO_OTHER_FONT).copyFileTo (root.getChildFile ("fonts").getChildFile (juce::File (PELVANO_OTHER_FONT).getFileName()));
}

EndToEndTest::~EndToEndTest()
{
    // Destroying the processes kills those still running, so they no longer write into the folder
    // while it is removed. The X server is a member and is destroyed after this body, so the
    // panels end before their display does.
    processes.clear();
    removeFolder (root);
}

// A fatal assertion here makes GoogleTest skip the test body; the fixture's destructor still
// cleans up.
void EndToEndTest::SetUp()
{
    // tools/setup.sh installs both; a machine without them must not pass for a tested one.
    ASSERT_TRUE (server.isRunning()) << "no X server (Xvfb) could be started";
    ASSERT_TRUE (xdotool ({ "version" })) << "xdotool does not run";
}

PanelProcess::Environment EndToEndTest::makeEnvironment() const
{
    // PanelProcess hands over this map and adds nothing inherited, so PATH and the sanitizers'
    // options are copied from the test's own environment. A sanitizer variable that is unset there
    // arrives as an empty string.
    PanelProcess::Environment environment {
        { "DISPLAY", server.getDisplayName().toStdString() },
        { "HOME", root.getChildFile ("home").getFullPathName().toStdString() },
        { "XDG_CONFIG_HOME", root.getChildFile ("config").getFullPathName().toStdString() },
        { "XDG_RUNTIME_DIR", root.getChildFile ("runtime").getFullPathName().toStdString() },
        { "PELVANO_HW_SOCKET", getHwSocketPath().toStdString() },
        { "JUCE_FONT_PATH", root.getChildFile ("fonts").getFullPathName().toStdString() },
        { "PATH", juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin").toStdString() },
        { "ASAN_OPTIONS", juce::SystemStats::getEnvironmentVariable ("ASAN_OPTIONS", {}).toStdString() },
        { "UBSAN_OPTIONS", juce::SystemStats::getEnvironmentVariable ("UBSAN_OPTIONS", {}).toStdString() },
        { "LSAN_OPTIONS", juce::SystemStats::getEnvironmentVariable ("LSAN_OPTIONS", {}).toStdString() },
    };

    if (machineChoice.isNotEmpty())
        environment["PELVANO_MACHINE"] = machineChoice.toStdString();

    // Applied last, so an entry here replaces one of the same name from above, DISPLAY and
    // PELVANO_MACHINE included.
    for (const auto& [name, value] : extraEnvironment)
        environment[name] = value;

    return environment;
}

PanelProcess& EndToEndTest::startPanel (const juce::StringArray& arguments)
{
    if (panelLauncher.isEmpty())
        processes.push_back (std::make_unique<PanelProcess> (arguments, makeEnvironment(), panelErrorOutput));
    else
    {
        // The launcher's first word becomes the program and its other words go ahead of the
        // panel's path: { "/x/run", "-q" } with the panel argument "a" runs /x/run with -q, the
        // panel's path and a. PanelProcess uses execve, which does not search PATH, so the first
        // word has to be a path.
        auto launched = panelLauncher;
        launched.remove (0);
        launched.add (PanelProcess::getBinaryPath());
        launched.addArray (arguments);
        processes.push_back (std::make_unique<PanelProcess> (panelLauncher[0], launched, makeEnvironment(), panelErrorOutput));
    }

    // The list holds pointers to the processes, so this reference stays valid when later starts
    // make the vector grow.
    return *processes.back();
}

PanelProcess& EndToEndTest::startPanelIn (const PanelProcess::Environment& environment, PanelProcess::ErrorOutput errorOutput)
{
    processes.push_back (std::make_unique<PanelProcess> (juce::StringArray(), environment, errorOutput));
    return *processes.back();
}

// makeEnvironment and runHw both take the path from here, so the panel and the hw program meet at
// the same socket.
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
    // juce::ChildProcess takes no environment of its own, so env sets the variable on the way to
    // the program.
    juce::StringArray command { "env", "PELVANO_HW_SOCKET=" + getHwSocketPath(), PELVANO_HW_PATH };
    command.addArray (arguments);

    juce::ChildProcess process;

    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return -1;

    // Reading comes before waiting, since a program that fills the pipe would block until someone
    // reads it. The read lasts until the output ends, so the 20 seconds below cover only the time
    // after that.
    const auto text = process.readAllProcessOutput();

    if (! process.waitForProcessToFinish (20000))
        return -1;

    if (output != nullptr)
        *output = text;

    return (int) process.getExitCode();
}

std::unique_ptr<juce::ChildProcess> EndToEndTest::startCtl (const juce::StringArray& arguments) const
{
    // With -i, env drops what the test process would pass on, which leaves exactly the pairs from
    // makeEnvironment.
    juce::StringArray command { "env", "-i" };

    for (const auto& [name, value] : makeEnvironment())
        command.add (juce::String (name) + "=" + juce::String (value));

    command.add (PELVANO_CTL_PATH);
    command.addArray (arguments);

    auto process = std::make_unique<juce::ChildProcess>();
    // A null result means the command could not be started; runCtl turns that into -1.
    return process->start (command, juce::ChildProcess::wantStdOut) ? std::move (process) : nullptr;
}

int EndToEndTest::runCtl (const juce::StringArray& arguments, juce::String* output) const
{
    const auto process = startCtl (arguments);

    if (process == nullptr)
        return -1;

    const auto text = process->readAllProcessOutput();

    if (! process->waitForProcessToFinish (20000))
        return -1;

    if (output != nullptr)
        *output = text;

    return (int) process->getExitCode();
}

XWindowId EndToEndTest::startPanelAndWaitForWindow (const juce::StringArray& arguments)
{
    auto& panel = startPanel (arguments);
    const auto window = windows.waitForWindow (windowTitle, 20000);
    // This expectation does not stop the test, so after a failure the caller goes on with window
    // 0.
    EXPECT_NE (window, 0u) << "the panel's window did not appear (the panel "
                           << (panel.isRunning() ? "runs" : "has ended") << "; windows: " << windows.describeWindows() << ")";
    return window;
}

void EndToEndTest::waitPastTheArrivalRestore()
{
    // Built on the panel's own constant, with 250 ms of margin, so the wait follows when that
    // constant changes.
    juce::Thread::sleep ((int) (arrivalRestoreWindow + std::chrono::milliseconds (250)).count());
}

PanelProcess& EndToEndTest::startPanelAtFullSize()
{
    juce::StringPairArray values;
    values.set ("WindowPosition", juce::String (fullSizeX) + " " + juce::String (fullSizeY) + " 748 608");
    // Replaces the whole settings file, so the panel starts with the window position "120 90 748
    // 608" and no other stored value.
    writeSettings (values);
    return restartPanel();
}

// Does not end a panel that is already running. The window is looked up by title alone, so an
// earlier panel should have ended before this is called, or its window may be the one found.
PanelProcess& EndToEndTest::restartPanel()
{
    auto& process = startPanel();
    panelWindow = windows.waitForWindow (windowTitle, 20000);
    EXPECT_NE (panelWindow, 0u) << "the panel's window did not appear (windows: " << windows.describeWindows() << ")";

    // The interface is reported once the message loop runs, so the controls come a little later.
    if (panelWindow != 0)
    {
        EXPECT_TRUE (waitForControls (panelWindow)) << "the controls did not show";
    }

    return process;
}

bool EndToEndTest::showsControls (XWindowId window) const
{
    // Bounds no taller than the menu strip leave nothing here, which counts as no controls rather
    // than dividing the artwork into an empty size.
    const auto content = windows.getBounds (window).withTrimmedTop (menuStripHeight);

    if (content.isEmpty())
        return false;

    // The artwork is scaled to the window's present size, and the read-out row is scaled with it:
    // a content height of 584 gives a row from y = 414, 28 pixels high. The capture starts below
    // the menu strip, so both images share one origin.
    const auto artwork = rescaleBackground (getUnlitBackground(), content.getWidth(), content.getHeight());
    const juce::Rectangle<int> readOuts (0, (int) (readOutTop * (float) content.getHeight()),
                                         content.getWidth(), (int) (readOutHeight * (float) content.getHeight()));

    // The ten read-outs' texts cover far more than this; with no text the row is the artwork's.
    return countDifferingPixels (windows.capture (content), artwork, readOuts) > 100;
}

bool EndToEndTest::waitForControls (XWindowId window) const
{
    return WindowProbe::waitFor ([&]
                                 { return showsControls (window); },
                                 controlsTimeoutMs);
}

bool EndToEndTest::showsOnlyArtwork (juce::Rectangle<int> area, const juce::Image& artwork) const
{
    // The shot includes the menu strip, which distance allows for; the area is in artwork
    // coordinates. Unlike showsControls, nothing is rescaled here, so the window must be at full
    // size.
    return distance (windows.capture (windows.getBounds (panelWindow)), artwork, area) < 12.0;
}

bool EndToEndTest::waitForArtwork (juce::Rectangle<int> area, const juce::Image& artwork, bool shown) const
{
    return WindowProbe::waitFor ([&]
                                 { return showsOnlyArtwork (area, artwork) == shown; },
                                 controlsTimeoutMs);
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

// Writes the bytes as they are, without makeSettingsText, so a test can store content that is not
// valid settings XML.
void EndToEndTest::writeSettingsBytes (const juce::MemoryBlock& bytes) const
{
    getSettingsFile().getParentDirectory().createDirectory();
    getSettingsFile().replaceWithData (bytes.getData(), bytes.getSize());
}

// A file that does not parse gives the same empty result as a missing one. A VALUE element without
// a val attribute gives an empty string instead, and the first element with a matching name wins.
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
    // The condition is tried before the deadline is looked at, so even a timeout of 0 checks once.
    // It must cope with an empty optional, which it receives while the file or key is missing.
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
    return runXdotool (server.getDisplayName(), arguments);
}

bool EndToEndTest::drag (juce::Point<int> from, juce::Point<int> to) const
{
    // One run of xdotool: the server queues the events in order, as a hand's would arrive.
    juce::StringArray arguments { "mousemove", juce::String (from.x), juce::String (from.y), "mousedown", "1" };
    constexpr int steps = 10;

    for (int i = 1; i <= steps; ++i)
    {
        // Multiplying before dividing keeps the last step exactly on the target: over 25 pixels
        // the steps lie at 2, 5, 7 and so on up to 25, whereas dividing first would move 2 each
        // time and stop at 20.
        const auto at = from + (to - from) * i / steps;
        arguments.addArray ({ "mousemove", juce::String (at.x), juce::String (at.y) });
    }

    arguments.addArray ({ "mouseup", "1" });
    return xdotool (arguments);
}

bool EndToEndTest::clickAt (juce::Point<int> at) const
{
    return xdotool ({ "mousemove", juce::String (at.x), juce::String (at.y), "click", "1" });
}

// Averages, per pixel, the summed red, green and blue differences, so the result runs from 0 to
// 765. The area must not be empty, because its size is the divisor.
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

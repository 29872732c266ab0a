/*
 * Runs a bare JUCE application whose single native-titled window shows a flat colour until it is
 * closed. The application object owns the window from initialise to shutdown, and the window owns
 * its content.
 */
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
/** Paints one colour, so that its first frame can be told from an unpainted window. */
class EmptyContent final : public juce::Component
{
public:
    // The size has to be set here, because the window takes its own from the content when that is
    // handed over.
    EmptyContent() { setSize (374, 316); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkslategrey); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmptyContent)
};

class EmptyWindow final : public juce::DocumentWindow
{
public:
    EmptyWindow() :
        DocumentWindow ("Empty JUCE window", juce::Colours::lightgrey, DocumentWindow::allButtons, true)
    {
        setUsingNativeTitleBar (true);
        setContentOwned (new EmptyContent(), true);
        // Follows the content, since the window has its final size only then.
        centreWithSize (getWidth(), getHeight());
        setVisible (true);
    }

    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmptyWindow)
};

/** The least a JUCE window application does: one window, nothing in it. */
class EmptyWindowApplication final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "PelvanoEmptyWindow"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override { window = std::make_unique<EmptyWindow>(); }
    // The window must be destroyed here, while JUCE's GUI is still up.
    void shutdown() override { window = nullptr; }

private:
    std::unique_ptr<EmptyWindow> window;
};
} // namespace

START_JUCE_APPLICATION (EmptyWindowApplication)

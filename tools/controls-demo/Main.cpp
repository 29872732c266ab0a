// A window with one stereo fader group, its LINK button and one level meter, for trying the
// controls by hand and for driving them from end-to-end tests. Every change of the faders is
// printed as "Left <dB> Right <dB>", each step of a drag on its own line; the layout is printed
// once the window has been drawn.

#include "controls/LevelMeter2.h"
#include "controls/QueuedWindowEvents.h"
#include "controls/SliderStereoGroup.h"
#include "resources/PanelTypeface.h"

#include <iostream>

namespace
{
juce::Image drawKnob (juce::Colour body)
{
    juce::Image knob (juce::Image::RGB, 22, 33, true);
    juce::Graphics g (knob);
    g.fillAll (juce::Colour (0xff2a2c30));
    g.setColour (body);
    g.fillRoundedRectangle (0.5f, 0.5f, 21.0f, 32.0f, 4.0f);
    g.setColour (body.darker (0.7f));
    g.drawRoundedRectangle (0.5f, 0.5f, 21.0f, 32.0f, 4.0f, 1.0f);
    g.fillRect (2, 16, 18, 1);
    return knob;
}

juce::Image drawStrip (bool lit)
{
    juce::Image strip (juce::Image::RGB, 18, 292, true);
    juce::Graphics g (strip);

    if (lit)
        g.setGradientFill ({ juce::Colours::red, 0.0f, 0.0f, juce::Colours::limegreen, 0.0f, 292.0f, false });
    else
        g.setColour (juce::Colour (0xff303236));

    g.fillAll();
    g.setColour (juce::Colour (0xff1a1b1e));

    for (auto y = 3; y < 292; y += 4)
        g.fillRect (0, y, 18, 1);

    return strip;
}

void printLine (const juce::String& line)
{
    std::cout << line << std::endl;
}

juce::String describe (const char* name, juce::Point<int> screenPosition)
{
    return juce::String (name) + " " + juce::String (screenPosition.x) + " " + juce::String (screenPosition.y);
}

class DemoComponent final : public juce::Component,
                            private juce::ActionListener,
                            private juce::Timer
{
public:
    DemoComponent()
    {
        look.highlightThumbSource = drawKnob (juce::Colour (0xffc07a8a));
        look.normalThumbSource = drawKnob (juce::Colour (0xffe8e8e8));
        look.thumbWidth = 22;
        look.thumbHeight = 33;

        group.leftBase = { 321, 25, 0, 9 };
        group.rightBase = { 321, 25, 30, 9 };
        group.leftBounds = { 0, 9, 321, 25 };
        group.rightBounds = { 30, 9, 321, 25 };
        group.baseBounds = { 330, 65, 30, 20, 0 };
        group.linkButton = &link;
        group.configSliders (look, juce::Colour (0x00969798), juce::Colour (0x0016181a));
        group.addActionListener (this);
        addAndMakeVisible (group);

        // Called after the group's own listener, so the coupled fader has already moved.
        for (auto* fader : { &group.leftSlider, &group.rightSlider })
            fader->onValueChange = [this]
            { printValues(); };

        link.setClickingTogglesState (true);
        link.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffb03a48));
        link.onClick = [this]
        { printLine (link.getToggleState() ? "Link on" : "Link off"); };
        addAndMakeVisible (link);

        const auto lit = drawStrip (true);
        const auto unlit = drawStrip (false);
        meter.litSource = lit.createCopy();
        meter.litImage = lit.createCopy();
        meter.unlitSource = unlit.createCopy();
        meter.unlitImage = unlit;
        meter.setSize (lit.getWidth(), lit.getHeight());
        meter.setLevelSource (&rawLevel);
        addAndMakeVisible (meter);

        setSize (180, 400);
        group.setLevels (-10.0, -20.0);
        startTimer (60);
    }

    ~DemoComponent() override { group.removeActionListener (this); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff2a2c30));
        g.setColour (juce::Colour (0xff101114));

        for (const auto* fader : { &group.leftSlider, &group.rightSlider })
        {
            const auto slot = getLocalArea (fader, fader->getLocalBounds());
            g.fillRect (slot.getCentreX() - 2, slot.getY() + 16, 4, slot.getHeight() - 32);
        }

        if (! layoutAnnounced)
        {
            // Drawn means mapped: from now on pointer events reach the window.
            layoutAnnounced = true;
            juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<DemoComponent> (this)]
                                             {
                if (safeThis != nullptr)
                    safeThis->announceLayout(); });
        }
    }

    void resized() override
    {
        group.setBounds (group.getNewPos (1.0, 1.0));
        link.setBounds (group.getX(), group.getBottom() + 10, group.getWidth(), 24);
        meter.setTopLeftPosition (group.getRight() + 40, group.getY() + 9);
    }

private:
    // Messages arrive later than the changes they announce; they add only what no user drag
    // reported, such as gestures in the gap and the values set at start.
    void actionListenerCallback (const juce::String&) override { printValues(); }

    void printValues()
    {
        const auto values = "Left " + juce::String (group.leftSlider.getValue(), 1) + " Right " + juce::String (group.rightSlider.getValue(), 1);

        if (values != lastPrinted)
            printLine (values);

        lastPrinted = values;
    }

    // A slowly pulsing level with a flicker, so both the rise and the fall show.
    void timerCallback() override
    {
        phase += 0.05;
        const auto pulse = 0.5 + 0.5 * std::sin (phase);
        rawLevel = (juce::int8) juce::jlimit (0, 127, juce::roundToInt (127.0 * pulse * pulse * (0.7 + 0.3 * random.nextDouble())));

        // The meter rests at silence until its feeder says the level may rise.
        if (rawLevel > 0)
            meter.levelMayHaveRisen();
    }

    juce::Point<int> knobCentre (const juce::Slider& fader) const
    {
        const auto y = juce::roundToInt (fader.getPositionOfValue (fader.getValue()));
        return fader.localPointToGlobal (juce::Point<int> (fader.getWidth() / 2, y));
    }

    void announceLayout()
    {
        printLine (describe ("Knob Left", knobCentre (group.leftSlider)));
        printLine (describe ("Knob Right", knobCentre (group.rightSlider)));
        printLine (describe ("Link", link.getScreenBounds().getCentre()));
        printLine ("Ready");
    }

    QuorSliderLookAndFeel look;
    juce::TextButton link { "LINK" };
    SliderStereoGroup group { "Demo" };
    LevelMeter2 meter;
    juce::int8 rawLevel = 0;
    double phase = 0.0;
    juce::Random random;
    bool layoutAnnounced = false;
    juce::String lastPrinted;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DemoComponent)
};

class DemoWindow final : public juce::DocumentWindow
{
public:
    DemoWindow() :
        juce::DocumentWindow ("Pelvano Controls Demo", juce::Colour (0xff2a2c30), juce::DocumentWindow::closeButton)
    {
        setContentOwned (new DemoComponent(), true);
        setTopLeftPosition (40, 40);
        setVisible (true);
    }

    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DemoWindow)
};

class DemoApplication final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Pelvano Controls Demo"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        usePanelTypeface();
        window = std::make_unique<DemoWindow>();
        queuedWindowEvents = std::make_unique<QueuedWindowEvents>();
    }
    void shutdown() override
    {
        queuedWindowEvents = nullptr;
        window = nullptr;
    }

private:
    std::unique_ptr<DemoWindow> window;
    // The fader group asks where the pointer is, which can leave a click in Xlib's queue.
    std::unique_ptr<QueuedWindowEvents> queuedWindowEvents;
};
} // namespace

START_JUCE_APPLICATION (DemoApplication)

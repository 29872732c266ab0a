#pragma once

#include "controls/PopupMenuLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The mixer panel: the whole content of the main window. Its look comes from two full-size
    backgrounds, an unlit one and a lit twin, from which the controls cut their pictures.
*/
class MainComponent final : public juce::Component,
                            public juce::Button::Listener,
                            public juce::MenuBarModel,
                            public juce::ChangeBroadcaster,
                            private juce::ActionListener,
                            public juce::MultiTimer
{
public:
    MainComponent (int baseWidthToUse, int baseHeightToUse, const juce::String& title);
    ~MainComponent() override;

    //==============================================================================
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void buttonClicked (juce::Button* button) override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;
    void menuBarActivated (bool isActive) override;

    void timerCallback (int timerID) override;

    //==============================================================================
    void saveVolumeSlidersUI();
    void setFactoryDefaults();

    /** Height of the in-window menu strip above the artwork. */
    static constexpr int stripHeight = 24;

    static constexpr int ownWriteGuardTimer = 4096;

    //==============================================================================
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::MenuBarComponent> menuBar;
    int menuBarHeight = 0;
    juce::Image backgroundImage;
    double baseWidth = 0.0;
    double baseHeight = 0.0;

    bool ownWritePending = false;

    PopupMenuLookandFeel popupMenuLookAndFeel;

private:
    void actionListenerCallback (const juce::String& message) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};

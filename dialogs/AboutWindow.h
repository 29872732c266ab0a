#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The content of the "About Pelvano" window: the About picture with the title written onto it,
    a real close button over the drawn CLOSE button and an invisible link over the printed address.
*/
class AboutWindow final : public juce::Component,
                          public juce::Button::Listener
{
public:
    explicit AboutWindow (const juce::String& title);
    ~AboutWindow() override;

    void paint (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;

    /** The box the title is fitted into, on the right of the picture. */
    static constexpr int titleBoxWidth = 200;
    static constexpr int titleBoxHeight = 20;

    static inline const juce::String makerUrl { "https://www.quorsound.example/" };

    //==============================================================================
    juce::String titleText;
    juce::Point<int> titleTextPosition;
    juce::Image background;
    std::unique_ptr<juce::ImageButton> closeButton;
    std::unique_ptr<juce::HyperlinkButton> webLink;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutWindow)
};

/** Builds the hidden, fixed-size window that holds the About content.

    The window is told it owns the content, yet the content must be destroyed first: the window
    only keeps a safe pointer to it, so it then finds nothing left to delete. Destroying the
    window first would delete the content behind its owner's back.
*/
std::unique_ptr<juce::DialogWindow> createAboutDialog (AboutWindow& content);

/** Shows the About window modally at the panel's left edge, 50 px below its top, and hides it
    again once it is closed; returns the modal result.
*/
int showAboutDialog (juce::DialogWindow& window, juce::Component& panel);

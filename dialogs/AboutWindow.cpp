#include "dialogs/AboutWindow.h"

#include "QuorBinaryData.h"

namespace
{
juce::Image loadImage (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

/** How far below the panel's top the About window opens, so the panel's strip stays in view. */
constexpr int dialogOffsetBelowPanelTop = 50;
} // namespace

AboutWindow::AboutWindow (const juce::String& title) :
    titleText (title),
    titleTextPosition (285, 181),
    closeButton (std::make_unique<juce::ImageButton> (juce::String())),
    // The address is given at construction: assigning a URL later copies its empty post data
    // through a memcpy from a null pointer, which the undefined-behaviour sanitizer rejects.
    webLink (std::make_unique<juce::HyperlinkButton> (juce::String(), juce::URL (makerUrl)))
{
    background = loadImage (QUORBIN::temp_binary_data_6, QUORBIN::temp_binary_data_6Size);
    setSize (background.getWidth(), background.getHeight());

    const auto closeNormal = loadImage (QUORBIN::temp_binary_data_4, QUORBIN::temp_binary_data_4Size);
    const auto closeOverAndDown = loadImage (QUORBIN::temp_binary_data_5, QUORBIN::temp_binary_data_5Size);

    closeButton->setImages (true, true, true,
                            closeNormal, 1.0f, juce::Colours::transparentWhite,
                            closeOverAndDown, 1.0f, juce::Colours::transparentWhite,
                            closeOverAndDown, 1.0f, juce::Colours::transparentBlack,
                            0.0f);
    // Exactly over the CLOSE button printed in the picture, so the two look like one.
    closeButton->setBounds (116, 171, closeNormal.getWidth(), closeNormal.getHeight());
    closeButton->addListener (this);
    addAndMakeVisible (*closeButton);

    // Textless, so it draws nothing: the address it opens is printed in the picture beneath it.
    webLink->setBounds (67, 143, 140, 16);
    addAndMakeVisible (*webLink);
}

AboutWindow::~AboutWindow()
{
    closeButton->removeListener (this);
}

void AboutWindow::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::grey);
    g.drawRect (getLocalBounds(), 1);

    if (background.isValid())
        g.drawImageAt (background, 0, 0);

    // One line only: a title too long for the box is squeezed or cut, never wrapped.
    g.drawFittedText (titleText,
                      titleTextPosition.x, titleTextPosition.y, titleBoxWidth, titleBoxHeight,
                      juce::Justification::left, 1);
}

void AboutWindow::buttonClicked (juce::Button* button)
{
    if (button != closeButton.get())
        return;

    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (0);
}

//==============================================================================
std::unique_ptr<juce::DialogWindow> createAboutDialog (AboutWindow& content)
{
    const auto pictureWidth = content.getWidth(), pictureHeight = content.getHeight();

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "About Pelvano";
    options.content.setOwned (&content);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;

    std::unique_ptr<juce::DialogWindow> window (options.create());

    // The window sizes itself around the content while it still has JUCE's own title bar, then
    // switches to the native one and stretches the content over the space that bar left: give
    // the content back the picture's size, and the window with it.
    window->setContentComponentSize (pictureWidth, pictureHeight);
    return window;
}

int showAboutDialog (juce::DialogWindow& window, juce::Component& panel)
{
    const auto panelTopLeft = panel.getScreenPosition();

    window.setBounds (panelTopLeft.x, panelTopLeft.y + dialogOffsetBelowPanelTop, window.getWidth(), window.getHeight());
    window.setResizable (false, false);

    const auto result = window.runModalLoop();
    window.setVisible (false);
    return result;
}

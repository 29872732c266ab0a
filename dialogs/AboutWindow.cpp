#include "dialogs/AboutWindow.h"

#include "platform/Browser.h"
#include "resources/PictureDecoding.h"
#include "resources/QuorBinaryData.h"

namespace
{
juce::Image loadImage (const char* data, int size)
{
    return getDecodedPicture (data, size);
}

/** A link that opens its address through the platform: JUCE's own launch leaves the shell it
    starts behind as a zombie, one per click. */
class BrowserLink final : public juce::HyperlinkButton
{
public:
    using juce::HyperlinkButton::HyperlinkButton;

    void clicked() override
    {
        platform::openInBrowser (getURL().toString (false).toRawUTF8());
    }
};

/** How far below the panel's top the About window opens, so the panel's strip stays in view. */
constexpr int dialogOffsetBelowPanelTop = 50;
} // namespace

AboutWindow::AboutWindow (const juce::String& title) :
    titleText (title),
    titleTextPosition (285, 181),
    closeButton (std::make_unique<juce::ImageButton> (juce::String())),
    // The address is given at construction: assigning a URL later copies its empty post data
    // through a memcpy from a null pointer, which the undefined-behaviour sanitizer rejects.
    webLink (std::make_unique<BrowserLink> (juce::String(), juce::URL (makerUrl)))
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
namespace
{
/** JUCE's default dialog window, but kept off the desktop until it is first shown: switching a
    window that is on the desktop to a native title bar maps it for a moment, which would flash an
    empty window at start-up. */
class AboutDialogWindow final : public juce::DialogWindow
{
public:
    explicit AboutDialogWindow (AboutWindow& content) :
        DialogWindow ("About Pelvano", juce::Colours::lightgrey, true, false)
    {
        setUsingNativeTitleBar (true);
        setContentOwned (&content, true);
        setResizable (false, false);
    }

    void closeButtonPressed() override
    {
        setVisible (false);
    }
};
} // namespace

std::unique_ptr<juce::DialogWindow> createAboutDialog (AboutWindow& content)
{
    return std::make_unique<AboutDialogWindow> (content);
}

int showAboutDialog (juce::DialogWindow& window, juce::Component& panel)
{
    const auto panelTopLeft = panel.getScreenPosition();

    window.setBounds (panelTopLeft.x, panelTopLeft.y + dialogOffsetBelowPanelTop, window.getWidth(), window.getHeight());
    window.setResizable (false, false);

    // A panel kept on top would otherwise cover its own modal About window.
    if (auto* panelWindow = panel.getTopLevelComponent())
        window.setAlwaysOnTop (panelWindow->isAlwaysOnTop());

    if (! window.isOnDesktop())
        window.addToDesktop();

    const auto result = window.runModalLoop();
    window.setVisible (false);
    return result;
}

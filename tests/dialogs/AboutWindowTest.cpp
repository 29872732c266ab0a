#include "dialogs/AboutWindow.h"

#include "resources/QuorBinaryData.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
const juce::String shortTitle { "Pelvano v2.0.0.0" };

juce::Image cachedImage (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

juce::Image snapshotOf (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), false).convertedToFormat (juce::Image::ARGB);
}

/** The smallest rectangle holding every pixel in which the two images differ; empty if none. */
juce::Rectangle<int> differingArea (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    juce::Rectangle<int> area;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });

    return area;
}

/** The pixels the title adds to the content: its snapshot against the same content untitled. */
juce::Rectangle<int> titleInk (AboutWindow& content, const juce::String& title)
{
    content.titleText = {};
    const auto untitled = snapshotOf (content);
    content.titleText = title;
    return differingArea (snapshotOf (content), untitled);
}

juce::Rectangle<int> titleBox (const AboutWindow& content)
{
    return { content.titleTextPosition.x, content.titleTextPosition.y, AboutWindow::titleBoxWidth, AboutWindow::titleBoxHeight };
}

/** Ends a modal loop that would never end, so that a window which does not close fails the
    result check instead of hanging the run. */
class ModalWatchdog final : private juce::Timer
{
public:
    explicit ModalWatchdog (juce::Component& modalComponent) :
        modal (&modalComponent)
    {
        startTimer (10000);
    }

    ~ModalWatchdog() override { stopTimer(); }

private:
    void timerCallback() override
    {
        stopTimer();

        if (modal != nullptr)
            modal->exitModalState (-1);
    }

    juce::Component::SafePointer<juce::Component> modal;
};

//==============================================================================
class AboutWindowTest : public ::testing::Test
{
protected:
    ~AboutWindowTest() override
    {
        // The panel's order: the content goes first, so its window finds nothing left to delete.
        content = nullptr;
        window = nullptr;
    }

    /** Shows the About window as the panel does; once its modal loop runs, records what the
        window looks like and then closes it the given way. */
    template <typename WhileShown>
    int showAndThen (juce::Component& panel, WhileShown whileShown)
    {
        const auto onceShown = [this, whileShown]
        { whileShown (*content, *window); };
        juce::MessageManager::callAsync (onceShown);

        const ModalWatchdog watchdog (*window);
        return showAboutDialog (*window, panel);
    }

    std::unique_ptr<AboutWindow> content = std::make_unique<AboutWindow> (shortTitle);
    std::unique_ptr<juce::DialogWindow> window = createAboutDialog (*content);
};

/** A window holding a component that stands in for the panel, as the main window holds it. */
struct PanelStandIn
{
    PanelStandIn()
    {
        panel.setSize (748, 584);
        host.setUsingNativeTitleBar (false); // a title bar of its own sets the panel below the window's top
        host.setContentNonOwned (&panel, true);
        host.setVisible (true);
    }

    juce::Component panel;
    juce::DocumentWindow host { "Pelvano", juce::Colours::black, 0, true };
};

//==============================================================================
TEST_F (AboutWindowTest, TheContentIsThePictureWithTheCloseButtonOverTheDrawnOneAndTheLinkOverTheAddress)
{
    const auto picture = cachedImage (QUORBIN::temp_binary_data_6, QUORBIN::temp_binary_data_6Size);
    const auto closeNormal = cachedImage (QUORBIN::temp_binary_data_4, QUORBIN::temp_binary_data_4Size);
    const auto closeLit = cachedImage (QUORBIN::temp_binary_data_5, QUORBIN::temp_binary_data_5Size);

    EXPECT_EQ (content->background, picture);
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (0, 0, 531, 212));
    EXPECT_EQ (content->titleText, shortTitle);
    EXPECT_EQ (content->titleTextPosition, juce::Point<int> (285, 181));

    const struct
    {
        juce::Component* child;
        juce::Rectangle<int> bounds;
    } children[] = {
        { content->closeButton.get(), { 116, 171, 48, 17 } },
        { content->webLink.get(), { 67, 143, 140, 16 } },
    };

    for (const auto& expected : children)
    {
        SCOPED_TRACE (expected.child->getComponentID() + expected.child->getName());
        EXPECT_EQ (expected.child->getParentComponent(), content.get());
        EXPECT_TRUE (expected.child->isVisible());
        EXPECT_EQ (expected.child->getBounds(), expected.bounds);
    }

    EXPECT_EQ (content->closeButton->getNormalImage(), closeNormal);
    EXPECT_EQ (content->closeButton->getOverImage(), closeLit);
    EXPECT_EQ (content->closeButton->getDownImage(), closeLit);

    EXPECT_EQ (content->webLink->getURL().toString (false), "https://www.quorsound.example/");
    EXPECT_TRUE (content->webLink->getButtonText().isEmpty()) << "the address is printed in the picture beneath";
}

TEST_F (AboutWindowTest, PaintingShowsThePictureAndCloseButtonAndWritesTheTitleInGreyInsideItsBoxOnly)
{
    const auto ink = titleInk (*content, shortTitle);
    EXPECT_FALSE (ink.isEmpty());
    EXPECT_TRUE (titleBox (*content).contains (ink)) << ink.toString();

    // Untitled, the content is exactly the picture with the normal CLOSE image laid over the drawn one.
    content->titleText = {};
    auto expected = content->background.createCopy().convertedToFormat (juce::Image::ARGB);
    {
        juce::Graphics g (expected);
        g.drawImageAt (content->closeButton->getNormalImage(), 116, 171);
    }
    EXPECT_TRUE (differingArea (snapshotOf (*content), expected).isEmpty());

    // Where the glyphs cover a pixel fully, it takes the title's grey.
    content->titleText = shortTitle;
    const auto titled = snapshotOf (*content);
    bool greyFound = false;

    for (int y = ink.getY(); y < ink.getBottom(); ++y)
        for (int x = ink.getX(); x < ink.getRight(); ++x)
            greyFound = greyFound || titled.getPixelAt (x, y) == juce::Colours::grey;

    EXPECT_TRUE (greyFound);
}

TEST_F (AboutWindowTest, WithoutItsPictureTheContentIsFramedByAOnePixelGreyOutline)
{
    content->background = {};
    content->titleText = {};
    const auto shot = snapshotOf (*content);
    const auto w = shot.getWidth(), h = shot.getHeight();

    // The outline itself, and the ring just inside it, which stays empty.
    for (int x = 0; x < w; ++x)
    {
        EXPECT_EQ (shot.getPixelAt (x, 0), juce::Colours::grey) << x;
        EXPECT_EQ (shot.getPixelAt (x, h - 1), juce::Colours::grey) << x;
    }

    for (int y = 0; y < h; ++y)
    {
        EXPECT_EQ (shot.getPixelAt (0, y), juce::Colours::grey) << y;
        EXPECT_EQ (shot.getPixelAt (w - 1, y), juce::Colours::grey) << y;
    }

    for (int x = 1; x < w - 1; ++x)
    {
        EXPECT_TRUE (shot.getPixelAt (x, 1).isTransparent()) << x;
        EXPECT_TRUE (shot.getPixelAt (x, h - 2).isTransparent()) << x;
    }

    for (int y = 1; y < h - 1; ++y)
    {
        EXPECT_TRUE (shot.getPixelAt (1, y).isTransparent()) << y;
        EXPECT_TRUE (shot.getPixelAt (w - 2, y).isTransparent()) << y;
    }
}

TEST_F (AboutWindowTest, ATitleTooLongForItsBoxStaysOnTheSameSingleLineInsideTheBox)
{
    // Made of the short title's own glyphs, so one line of it covers exactly the same rows.
    const auto longTitle = shortTitle + " " + shortTitle + " " + shortTitle + " " + shortTitle;
    ASSERT_GT (juce::Font().getStringWidthFloat (longTitle), (float) AboutWindow::titleBoxWidth);

    const auto oneLine = titleInk (*content, shortTitle);
    const auto squeezed = titleInk (*content, longTitle);

    EXPECT_TRUE (titleBox (*content).contains (squeezed)) << squeezed.toString();
    EXPECT_EQ (squeezed.getY(), oneLine.getY());
    EXPECT_EQ (squeezed.getBottom(), oneLine.getBottom());
    EXPECT_GT (squeezed.getWidth(), oneLine.getWidth());
}

TEST_F (AboutWindowTest, TheAboutWindowIsCreatedHiddenAndFixedSizeAroundItsContent)
{
    EXPECT_EQ (window->getName(), "About Pelvano");
    EXPECT_FALSE (window->isVisible());
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_FALSE (window->isResizable());
    EXPECT_EQ (window->getContentComponent(), content.get());
    EXPECT_EQ (window->getLocalBounds(), content->getBounds());
}

TEST_F (AboutWindowTest, ClosingEndsTheModalLoopAndHidesTheWindowWhichShowsTheSameContentNextTime)
{
    const struct
    {
        const char* way;
        std::function<void (AboutWindow&, juce::DialogWindow&)> close;
    } closings[] = {
        { "the close button", [] (AboutWindow& c, juce::DialogWindow&)
          { c.closeButton->triggerClick(); } },
        { "the escape key", [] (AboutWindow&, juce::DialogWindow& w)
          { w.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)); } },
    };

    PanelStandIn standIn;
    const juce::Component::SafePointer<juce::DialogWindow> stillThere (window.get());
    const auto* const firstContent = content.get();

    for (const auto& closing : closings)
    {
        for (int showing = 1; showing <= 2; ++showing)
        {
            SCOPED_TRACE (juce::String (closing.way) + ", showing " + juce::String (showing));
            bool wasModal = false, contentShown = false;

            const auto recordAndClose = [&] (AboutWindow& c, juce::DialogWindow& w)
            {
                wasModal = w.isCurrentlyModal();
                contentShown = w.getContentComponent() == firstContent && c.isShowing();
                closing.close (c, w);
            };
            const auto result = showAndThen (standIn.panel, recordAndClose);

            EXPECT_TRUE (wasModal);
            EXPECT_TRUE (contentShown);
            EXPECT_EQ (result, 0);
            ASSERT_NE (stillThere, nullptr);
            EXPECT_FALSE (window->isCurrentlyModal());
            EXPECT_FALSE (window->isVisible());
            EXPECT_EQ (window->getContentComponent(), firstContent);
        }
    }
}

TEST_F (AboutWindowTest, TheAboutWindowOpensAtThePanelsLeftEdgeFiftyPixelsBelowItsTopWhereverThePanelIs)
{
    PanelStandIn standIn;
    const auto width = window->getWidth(), height = window->getHeight();

    for (const auto hostPosition : { juce::Point<int> (0, 0), juce::Point<int> (300, 120), juce::Point<int> (37, 211) })
    {
        SCOPED_TRACE (hostPosition.toString());
        standIn.host.setTopLeftPosition (hostPosition);
        const auto panelTopLeft = standIn.panel.getScreenPosition();
        ASSERT_NE (panelTopLeft, hostPosition) << "the stand-in's own title bar should set the panel lower";

        juce::Rectangle<int> shownBounds, peerBounds;
        bool resizable = true;

        const auto recordAndClose = [&] (AboutWindow&, juce::DialogWindow& w)
        {
            shownBounds = w.getScreenBounds();
            peerBounds = w.getPeer()->getBounds();
            resizable = w.isResizable();
            w.exitModalState (0);
        };
        EXPECT_EQ (showAndThen (standIn.panel, recordAndClose), 0);

        EXPECT_EQ (shownBounds, juce::Rectangle<int> (panelTopLeft.x, panelTopLeft.y + 50, width, height));
        EXPECT_EQ (peerBounds, shownBounds);
        EXPECT_FALSE (resizable);
    }
}

TEST (AboutWindowTeardown, DestroyingTheContentBeforeItsWindowLeavesTheWindowNothingToDelete)
{
    auto content = std::make_unique<AboutWindow> (shortTitle);
    auto window = createAboutDialog (*content);
    window->setVisible (true);
    pumpMessages (20);

    content = nullptr;
    EXPECT_EQ (window->getContentComponent(), nullptr);
    EXPECT_EQ (window->getNumChildComponents(), 0);

    // Under the sanitizers a second delete of the content or a leak of it fails the run here.
    window = nullptr;
}
} // namespace

namespace
{
/** This process's children that have ended and were never waited for. */
int countZombieChildren()
{
    int zombies = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        // The fields after the command's closing parenthesis: state, then the parent's id.
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});

        if (fields.size() > 2 && fields[0] == "Z" && fields[1].getIntValue() == (int) ::getpid())
            ++zombies;
    }

    return zombies;
}

TEST (AboutWindowLink, AClickOpensTheAddressAndLeavesNoZombieBehind)
{
    AboutWindow content (shortTitle);
    const auto before = countZombieChildren();

    for (int click = 0; click < 3; ++click)
        content.webLink->triggerClick();

    // Whatever was started for the clicks has had time to end.
    pumpMessages (1000);
    EXPECT_EQ (countZombieChildren(), before);
}
} // namespace

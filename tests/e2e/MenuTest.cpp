#include "controls/QuorLabel.h"
#include "dialogs/AboutWindow.h"
#include "panel/PanelBackgrounds.h"
#include "resources/PanelTypeface.h"
#include "support/EndToEndTest.h"

namespace
{
/** The panel at full size at a known place, driven through its menu strip as a user does. */
class Menus : public EndToEndTest
{
protected:
    /** Opens a top-level menu by clicking its name, then walks it with the keyboard, each key
        once the menus show the previous one's effect. */
    bool choose (int menuIndex, const juce::StringArray& keys) const
    {
        // Just below the name, where the opened menu will cover the artwork.
        const juce::Rectangle<int> belowName (fullSizeX + menuNameCentre (menuIndex) - 10, fullSizeY + menuStripHeight + 4, 20, 10);
        const auto closed = windows.capture (belowName);

        if (! xdotool ({ "mousemove", juce::String (fullSizeX + menuNameCentre (menuIndex)), juce::String (fullSizeY + menuStripHeight / 2), "click", "1" }))
            return false;

        if (! windows.waitFor ([&]
                               { return differingPixels (windows.capture (belowName), closed) > 20; },
                               10000))
            return false;

        for (const auto& key : keys)
        {
            const auto before = waitForSteadyMenus();

            if (! before.has_value() || ! xdotool ({ "key", key }))
                return false;

            // Every key of a walk shows: a highlight moves, a submenu opens, the menus close.
            if (! windows.waitFor ([&]
                                   { return ! lookOfMenus().isSameAs (*before); },
                                   10000))
                return false;
        }

        return true;
    }

    /** What the open menus show: every window but the panel's, with its place and pixels. */
    struct MenuLook
    {
        juce::Array<juce::Rectangle<int>> places;
        juce::Array<juce::Image> pictures;

        bool isSameAs (const MenuLook& other) const
        {
            if (places != other.places)
                return false;

            for (int i = 0; i < pictures.size(); ++i)
                if (differingPixels (pictures[i], other.pictures[i]) > 0)
                    return false;

            return true;
        }
    };

    MenuLook lookOfMenus() const
    {
        MenuLook look;

        for (const auto window : windows.findAllWindows())
        {
            if (window != panelWindow)
            {
                look.places.add (windows.getBounds (window));
                look.pictures.add (windows.capture (look.places.getLast()));
            }
        }

        return look;
    }

    /** The look of the menus once they are drawn: the same twice in a row. */
    std::optional<MenuLook> waitForSteadyMenus() const
    {
        auto last = lookOfMenus();
        std::optional<MenuLook> steady;
        windows.waitFor ([&]
                         {
            auto now = lookOfMenus();

            if (now.isSameAs (last))
                steady = now;

            last = now;
            return steady.has_value(); },
                         10000);
        return steady;
    }

    /** Where a menu name sits in the strip: each item is its text's width plus 20. */
    static int menuNameCentre (int index)
    {
        const juce::StringArray names { "File", "Config", "Help" };
        const juce::Font font (menuStripHeight * 0.7f);
        int x = 0;

        for (int i = 0; i < index; ++i)
            x += (int) std::ceil (font.getStringWidthFloat (names[i])) + 20;

        return x + ((int) std::ceil (font.getStringWidthFloat (names[index])) + 20) / 2;
    }

    /** The sample-rate read-out as the panel draws it over its artwork, at full size, with its
        text in the given face. */
    static juce::Image expectedReadOut (const juce::String& text, juce::Typeface::Ptr face = loadPanelTypeface())
    {
        const juce::Rectangle<int> bounds (150, 511, 221, 38);
        auto image = getUnlitBackground().getClippedImage (bounds).createCopy();

        QuorSamplerateLabelLookAndFeel look;
        juce::Label label ("currentSampleRate", text);
        label.setLookAndFeel (&look);
        label.setSize (bounds.getWidth(), bounds.getHeight());

        juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (face);
        juce::Graphics g (image);
        label.paintEntireComponent (g, false);
        label.setLookAndFeel (nullptr);
        usePanelTypeface();
        return image;
    }

    /** The face the panel's text would have if it took the font the system offers it. */
    static juce::Typeface::Ptr loadOtherFont()
    {
        juce::MemoryBlock data;
        juce::File (PELVANO_OTHER_FONT).loadFileAsData (data);
        return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    }

    juce::Image shownReadOut() const
    {
        return windows.capture ({ fullSizeX + 150, fullSizeY + menuStripHeight + 511, 221, 38 });
    }

    static int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y).getPixelARGB().getNativeARGB() != b.getPixelAt (x, y).getPixelARGB().getNativeARGB())
                    ++count;

        return count;
    }
};

TEST_F (Menus, ChoosingASampleRateInTheConfigMenuShowsItInTheReadOut)
{
    startPanelAtFullSize();
    ASSERT_NE (panelWindow, 0u);

    const auto at48k = expectedReadOut ("Sample Rate: 48000 Hz");
    const auto at96k = expectedReadOut ("Sample Rate: 96000 Hz");
    ASSERT_GT (differingPixels (at48k, at96k), 20) << "the two read-outs can be told apart";
    EXPECT_TRUE (windows.waitFor ([&]
                                  { return differingPixels (shownReadOut(), at48k) < 10; },
                                  10000))
        << "the interface starts at 48000 Hz";

    // Config: Factory Defaults, Sample rate ▸ 44100, 48000, 88200, 96000.
    ASSERT_TRUE (choose (1, { "Down", "Down", "Right", "Down", "Down", "Down", "Return" }));

    EXPECT_TRUE (windows.waitFor ([&]
                                  { return differingPixels (shownReadOut(), at96k) < 10; },
                                  5000));
    saveScreenshot (windows.capture (windows.getBounds (panelWindow)), "sample-rate-96000");
}

TEST_F (Menus, TheReadOutIsDrawnInThePanelsOwnTypefaceNotInTheFontTheSystemOffers)
{
    startPanelAtFullSize();
    ASSERT_NE (panelWindow, 0u);

    const auto inOwnFace = expectedReadOut ("Sample Rate: 48000 Hz");
    const auto inOtherFace = expectedReadOut ("Sample Rate: 48000 Hz", loadOtherFont());
    ASSERT_GT (differingPixels (inOwnFace, inOtherFace), 20) << "the two faces can be told apart";

    EXPECT_TRUE (windows.waitFor ([&]
                                  { return differingPixels (shownReadOut(), inOwnFace) < 10; },
                                  10000))
        << differingPixels (shownReadOut(), inOwnFace) << " pixels off the panel's own face, "
        << differingPixels (shownReadOut(), inOtherFace) << " off the other";
}

TEST_F (Menus, HelpAboutOpensTheAboutWindowBelowThePanelsTopAndItsCloseButtonClosesIt)
{
    startPanelAtFullSize();
    ASSERT_NE (panelWindow, 0u);

    ASSERT_TRUE (choose (2, { "Down", "Return" }));
    const auto about = windows.waitForWindow ("About Pelvano", 10000);
    ASSERT_NE (about, 0u);

    const auto bounds = windows.getBounds (about);
    EXPECT_EQ (bounds, juce::Rectangle<int> (fullSizeX, fullSizeY + 50, 531, 212));

    // With no window manager nothing raises a newly shown window; do what one would.
    ASSERT_TRUE (xdotool ({ "windowraise", juce::String ((juce::int64) about) }));
    AboutWindow content (windowTitle);
    const auto expected = content.createComponentSnapshot (content.getLocalBounds());
    EXPECT_TRUE (windows.waitFor ([&]
                                  { return differingPixels (windows.capture (bounds), expected) < expected.getWidth() * expected.getHeight() / 100; },
                                  10000))
        << "the About window shows its picture, title and button";
    saveScreenshot (windows.capture (bounds), "about");

    ASSERT_TRUE (xdotool ({ "mousemove", juce::String (bounds.getX() + 116 + 24), juce::String (bounds.getY() + 171 + 8), "click", "1" }));
    EXPECT_TRUE (windows.waitFor ([&]
                                  { return windows.findWindows ("About Pelvano").isEmpty(); },
                                  5000))
        << "the CLOSE button hides the window";
}

TEST_F (Menus, FileExitSavesAndQuitsWithExitCodeZero)
{
    auto& panel = startPanelAtFullSize();
    ASSERT_NE (panelWindow, 0u);
    getSettingsFile().deleteFile();

    // File: Always on top, macOS Audio Settings, Exit.
    ASSERT_TRUE (choose (0, { "Down", "Down", "Down", "Return" }));

    EXPECT_EQ (panel.waitForExit (30000), std::optional<int> (0));
    EXPECT_TRUE (readSetting ("WindowPosition").value_or ("").startsWith ("120 90 748 608"));
    EXPECT_EQ (readSetting ("link12"), juce::String ("true")) << "the panel state is stored on the way out";
}
} // namespace

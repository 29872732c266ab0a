#pragma once

#include "app/PelvanoApplication.h"
#include "app/QuorBorderBoundsConstrainer.h"
#include "app/WindowManagerLimits.h"
#include "app/WindowManagerResizeConstrainer.h"
#include "panel/KeptOnTop.h"

/** The only top-level window: holds the panel, keeps the content's aspect ratio and restores its
    last position from the settings file.
*/
class PelvanoApplication::MainWindow final : public juce::DocumentWindow,
                                             public KeptOnTop,
                                             private juce::Timer
{
public:
    explicit MainWindow (const juce::String& title);
    ~MainWindow() override;

    void closeButtonPressed() override;
    void focusGained (FocusChangeType cause) override;

    bool isKeptOnTop() const override { return keptOnTop; }
    void setKeptOnTop (bool shouldBeKeptOnTop) override;

    BorderBoundsConstrainer* getBorderConstrainer() const noexcept { return constrainer.get(); }

    /** Runs a change of the desktop's scale; where it changes how densely the window is drawn,
        the window keeps its size in the layout's units (so it grows or shrinks on the screen
        with the scale), its top-left corner stays on the same screen pixel unless the window
        would then reach past the screen, and everything in it is drawn anew at the new density. */
    void keepPlaceAcrossScaleChange (const std::function<void()>& scaleChange);

private:
    /** The meters' levels are read only while the window can be seen. */
    void timerCallback() override;

    void installConstrainer (int menuBarHeight);
    void restorePosition (const juce::String& windowState, int menuBarHeight);

    std::unique_ptr<BorderBoundsConstrainer> constrainer;
    std::unique_ptr<WindowManagerResizeConstrainer> windowManagerResizes;
    std::unique_ptr<WindowManagerLimits> windowManagerLimits;
    bool keptOnTop = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};

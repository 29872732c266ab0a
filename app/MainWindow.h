#pragma once

#include "app/PelvanoApplication.h"
#include "app/QuorBorderBoundsConstrainer.h"
#include "app/WindowManagerResizeConstrainer.h"

/** The only top-level window: holds the panel, keeps the content's aspect ratio and restores its
    last position from the settings file.
*/
class PelvanoApplication::MainWindow final : public juce::DocumentWindow,
                                             private juce::Timer
{
public:
    explicit MainWindow (const juce::String& title);
    ~MainWindow() override;

    void closeButtonPressed() override;
    void focusGained (FocusChangeType cause) override;

    BorderBoundsConstrainer* getBorderConstrainer() const noexcept { return constrainer.get(); }

private:
    /** The meters' levels are read only while the window can be seen. */
    void timerCallback() override;

    void installConstrainer (int menuBarHeight);
    void restorePosition (const juce::String& windowState, int menuBarHeight);

    std::unique_ptr<BorderBoundsConstrainer> constrainer;
    std::unique_ptr<WindowManagerResizeConstrainer> windowManagerResizes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};

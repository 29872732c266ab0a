#pragma once

#include "resources/ArtworkAtDensity.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <future>

/** Draws the panel's backgrounds at a size in screen pixels on a thread of its own, so that
    neither a start nor a resize waits for the drawing, and says so on the message thread when
    they are ready. Used from the message thread only; only its end waits for a drawing.
*/
class PanelArtworkDrawing final : private juce::AsyncUpdater
{
public:
    explicit PanelArtworkDrawing (std::function<void()> onReady);

    /** Waits for a drawing under way. */
    ~PanelArtworkDrawing() override;

    /** The backgrounds at that size once they are drawn; until then null images, with that
        size's drawing started (a size asked for while another is drawn is drawn next). */
    ArtworkAtDensity::PanelPictures find (juce::Point<int> size);

    /** Lets go of the pictures drawn and of the size asked for, without waiting: a drawing under
        way is dropped when it is done. */
    void release();

private:
    void handleAsyncUpdate() override;
    void startDrawing (juce::Point<int> size);

    std::function<void()> onReady;
    juce::Point<int> wantedSize;
    ArtworkAtDensity::PanelPictures drawn;
    std::future<ArtworkAtDensity::PanelPictures> drawing;

    JUCE_DECLARE_NON_COPYABLE (PanelArtworkDrawing)
};

/*
 * At most one drawing runs at a time, on a std::async thread; its result crosses to the message
 * thread through the future, so drawn and wantedSize need no lock.
 */
#include "resources/PanelArtworkDrawing.h"

PanelArtworkDrawing::PanelArtworkDrawing (std::function<void()> onReadyToUse) :
    onReady (std::move (onReadyToUse))
{
}

PanelArtworkDrawing::~PanelArtworkDrawing()
{
    // The thread calls triggerAsyncUpdate on this object, so it must end before the update is
    // cancelled.
    if (drawing.valid())
        drawing.wait();

    cancelPendingUpdate();
}

ArtworkAtDensity::PanelPictures PanelArtworkDrawing::find (juce::Point<int> size)
{
    if (drawn.unlit.isValid() && drawn.unlit.getBounds().getBottomRight() == size)
        return drawn;

    wantedSize = size;

    if (! drawing.valid())
        startDrawing (size);

    return {};
}

void PanelArtworkDrawing::release()
{
    drawn = {};
    wantedSize = {};
}

void PanelArtworkDrawing::startDrawing (juce::Point<int> size)
{
    drawing = std::async (std::launch::async, [this, size]
                          {
        auto pictures = ArtworkAtDensity::drawPanel (size);
        triggerAsyncUpdate();
        return pictures; });
}

void PanelArtworkDrawing::handleAsyncUpdate()
{
    // Empties the future, which lets the next startDrawing begin; find starts nothing while it is
    // valid.
    auto pictures = drawing.get();

    if (wantedSize.isOrigin())
        return;

    drawn = std::move (pictures);

    // The size changed while it was drawn: the latest one is drawn now.
    if (drawn.unlit.getBounds().getBottomRight() != wantedSize)
        startDrawing (wantedSize);
    else
        onReady();
}

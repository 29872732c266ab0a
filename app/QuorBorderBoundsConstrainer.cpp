/*
 * Limits the window's size by its content alone. The frame and the menu strip are taken off the
 * proposed bounds, the base class applies its size limits and aspect ratio to what is left, and
 * both are added back. The base's position is dropped: a resize is centred on the previous bounds,
 * a move keeps the proposed place.
 */
#include "app/QuorBorderBoundsConstrainer.h"

void BorderBoundsConstrainer::checkBounds (juce::Rectangle<int>& bounds,
                                           const juce::Rectangle<int>& previousBounds,
                                           const juce::Rectangle<int>& limits,
                                           bool isStretchingTop,
                                           bool isStretchingLeft,
                                           bool isStretchingBottom,
                                           bool isStretchingRight)
{
    const auto proposedX = bounds.getX();
    const auto proposedY = bounds.getY();

    juce::Rectangle<int> content (bounds.getX() + frame.getLeft(),
                                  bounds.getY() + frame.getTop(),
                                  bounds.getWidth() - frame.getLeftAndRight(),
                                  bounds.getHeight() - frame.getTopAndBottom());

    // Capped so that the content's height is not driven below zero by the strip: with 10 pixels
    // left and a strip of 24, the content becomes 0 high and the base class works from there.
    const auto strip = juce::jmin (menuBarHeight, content.getHeight());
    content = { content.getX(), content.getY() + strip, content.getWidth(), content.getHeight() - strip };

    ComponentBoundsConstrainer::checkBounds (content, previousBounds, limits,
                                             isStretchingTop, isStretchingLeft,
                                             isStretchingBottom, isStretchingRight);

    // The whole strip is added back, also when the proposed height was too small to hold it.
    const auto width = content.getWidth() + frame.getLeftAndRight();
    const auto height = content.getHeight() + menuBarHeight + frame.getTopAndBottom();

    if (isStretchingTop || isStretchingLeft || isStretchingBottom || isStretchingRight)
    {
        // Keeps the centre: a window at x 100, 400 wide, that becomes 500 wide moves to 100 + 200
        // - 250 = 50.
        bounds = { previousBounds.getX() + previousBounds.getWidth() / 2 - width / 2,
                   previousBounds.getY() + previousBounds.getHeight() / 2 - height / 2,
                   width,
                   height };
        return;
    }

    // A plain move keeps exactly the position that was proposed.
    bounds = { proposedX, proposedY, width, height };
}

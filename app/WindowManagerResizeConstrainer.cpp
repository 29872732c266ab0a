#include "app/WindowManagerResizeConstrainer.h"

WindowManagerResizeConstrainer::WindowManagerResizeConstrainer (juce::Component& windowToFollow,
                                                                juce::ComponentBoundsConstrainer& constrainerToApply) :
    window (windowToFollow),
    constrainer (constrainerToApply),
    lastBounds (windowToFollow.getBounds())
{
    window.addComponentListener (this);
}

WindowManagerResizeConstrainer::~WindowManagerResizeConstrainer()
{
    window.removeComponentListener (this);
}

void WindowManagerResizeConstrainer::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    auto bounds = window.getBounds();

    if (correcting || ! wasResized || bounds == lastBounds)
    {
        lastBounds = bounds;
        return;
    }

    const auto movedTop = bounds.getY() != lastBounds.getY();
    const auto movedLeft = bounds.getX() != lastBounds.getX();
    const auto movedBottom = bounds.getBottom() != lastBounds.getBottom();
    const auto movedRight = bounds.getRight() != lastBounds.getRight();

    constrainer.checkBounds (bounds, lastBounds, getScreenLimits(), movedTop, movedLeft, movedBottom, movedRight);
    lastBounds = bounds;

    // The manager places the window: a size it gave that the limits keep is left where it put it.
    // Moving it would only recentre it, and a maximised window moved is maximised anew.
    if (bounds.getWidth() != window.getWidth() || bounds.getHeight() != window.getHeight())
    {
        const juce::ScopedValueSetter<bool> guard (correcting, true);
        window.setBounds (bounds);
    }
}

juce::Rectangle<int> WindowManagerResizeConstrainer::getScreenLimits() const
{
    return juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
}

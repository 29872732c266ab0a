#include "app/WindowManagerLimits.h"

#include "app/WindowManagerHints.h"

WindowManagerLimits::WindowManagerLimits (juce::Component& windowToFollow, juce::Point<int> minimumSize, juce::Point<int> maximumSize) :
    window (windowToFollow),
    minimum (minimumSize),
    maximum (maximumSize)
{
    window.addComponentListener (this);
    update();
}

WindowManagerLimits::~WindowManagerLimits()
{
    window.removeComponentListener (this);
}

void WindowManagerLimits::componentMovedOrResized (juce::Component&, bool, bool)
{
    update();
}

void WindowManagerLimits::update()
{
    auto* peer = window.getPeer();

    if (peer == nullptr)
        return;

    juce::BorderSize<int> frame;

    if (const auto known = peer->getFrameSizeIfPresent())
        frame = *known;

    limits.setSizeLimits (minimum.x + frame.getLeftAndRight(), minimum.y + frame.getTopAndBottom(),
                          maximum.x + frame.getLeftAndRight(), maximum.y + frame.getTopAndBottom());

    // Only the peer's: the window itself keeps constraining its content. JUCE writes the hints
    // from it at the manager's every resize.
    peer->setConstrainer (&limits);

    // JUCE's own moves and resizes write the hints again without the limits; a maximised window
    // whose manager then sees no largest size is put back at the full screen, again and again.
    windowmanager::setSizeLimits (*peer, minimum, maximum);
}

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

    // JUCE multiplies these limits by its own factor and then takes the frame, in screen pixels,
    // away: they are in the peer's units, the layout's stretched by the desktop's scale, and the
    // frame is added in them.
    const auto factor = peer->getPlatformScaleFactor();
    const auto scale = (double) window.getDesktopScaleFactor();
    const auto frameWidth = juce::roundToInt (frame.getLeftAndRight() / factor);
    const auto frameHeight = juce::roundToInt (frame.getTopAndBottom() / factor);
    const auto inPeerUnits = [scale] (juce::Point<int> size)
    { return (size.toDouble() * scale).roundToInt(); };
    const auto smallest = inPeerUnits (minimum);
    const auto largest = inPeerUnits (maximum);
    limits.setSizeLimits (smallest.x + frameWidth, smallest.y + frameHeight,
                          largest.x + frameWidth, largest.y + frameHeight);

    // Only the peer's: the window itself keeps constraining its content. JUCE writes the hints
    // from it at the manager's every resize.
    peer->setConstrainer (&limits);

    // JUCE's own moves and resizes write the hints again without the limits; a maximised window
    // whose manager then sees no largest size is put back at the full screen, again and again.
    windowmanager::setSizeLimits (*peer, minimum, maximum);
}

#pragma once

/** A window that the window manager keeps above the others on request, the window itself left
    as it is. JUCE's own always-on-top makes a Linux window again, at another place. */
class KeptOnTop
{
public:
    virtual ~KeptOnTop() = default;

    virtual bool isKeptOnTop() const = 0;
    virtual void setKeptOnTop (bool shouldBeKeptOnTop) = 0;
};

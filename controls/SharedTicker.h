#pragma once

#include <juce_events/juce_events.h>

/** One timer for every control that polls at the same period.

    A timer of each control's own fires at a phase of its own, and every firing wakes the timer
    thread and the message thread; eight meters and five fader groups woke the panel some 160
    times a second at rest. Controls that share a ticker are called one after another in one
    wake-up per period. It runs only while it has clients.
*/
class SharedTicker : private juce::Timer
{
public:
    /** Something called at every tick. */
    struct Client
    {
        virtual ~Client() = default;
        virtual void tick() = 0;
    };

    explicit SharedTicker (int periodMs);
    ~SharedTicker() override;

    void add (Client& client);
    void remove (Client& client);
    bool contains (const Client& client) const;

private:
    void timerCallback() override;

    const int period;
    juce::Array<Client*> clients;

    JUCE_DECLARE_NON_COPYABLE (SharedTicker)
};

/** The meters' ticker: every 60 ms. */
struct MeterTicker final : SharedTicker
{
    MeterTicker() :
        SharedTicker (60) {}
};

/** The ticker of what follows the pointer, every 200 ms: the fader groups' highlight, which reads
    where the pointer is, and the look into Xlib's queue for the events such reads leave there. */
struct PointerTicker final : SharedTicker
{
    PointerTicker() :
        SharedTicker (200) {}
};

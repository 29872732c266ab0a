/*
 * Runs the JUCE message loop in short slices, so that a test on the message thread can wait for
 * asynchronous work without blocking it.
 */
#include "support/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <memory>

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;

        pumpMessages (5);
    }

    return true;
}

bool runMessagesPostedSoFar (int timeoutMilliseconds)
{
    // Shared with the callback, which may still run after a timeout has ended this function.
    auto done = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([done]
                                     { *done = true; });
    return pumpUntil ([done]
                      { return *done; },
                      timeoutMilliseconds);
}

double longestStallOfTheMessageLoop (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    double longest = 0.0;

    for (auto now = juce::Time::getMillisecondCounterHiRes(); now < end; now = juce::Time::getMillisecondCounterHiRes())
    {
        pumpMessages (10);
        // A slice should take 10 ms; one that takes 37 counts as a stall of 27.
        longest = std::max (longest, juce::Time::getMillisecondCounterHiRes() - now - 10.0);
    }

    return longest;
}

/*
 * Turns JUCE's message loop from the calling code, checking a condition between turns.
 */
#include "inprocess/MessageLoopTurns.h"

#include <juce_events/juce_events.h>

void turnMessageLoop()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
}

bool turnMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        // Reached only when the condition fails, so a zero timeout still reports one that already
        // holds.
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;

        turnMessageLoop();
    }

    return true;
}

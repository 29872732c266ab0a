/*
 * Carries work to JUCE's message thread. Adding a source to the main loop sets a flag, and
 * performing work posts it to the message queue if that flag is set.
 */
#include "platform/RunLoop.h"

#include <juce_events/juce_events.h>

void OpaqueCFRunLoopSource::addTo (const OpaqueCFRunLoop& loop)
{
    if (loop.isMain)
        onMainLoop = true;
}

void OpaqueCFRunLoopSource::perform (std::function<void()> work) const
{
    // Work given before the source is added is dropped, not kept for later.
    if (onMainLoop)
        juce::MessageManager::callAsync (std::move (work));
}

CFRunLoopRef CFRunLoopGetMain()
{
    static OpaqueCFRunLoop mainLoop { true };
    return &mainLoop;
}

CFRunLoopRef CFRunLoopGetCurrent()
{
    // One object stands for the loop of every thread but the message thread, so those threads get
    // equal references.
    static OpaqueCFRunLoop idleLoop { false };
    return juce::MessageManager::existsAndIsCurrentThread() ? CFRunLoopGetMain() : &idleLoop;
}

void CFRunLoopAddSource (CFRunLoopRef loop, CFRunLoopSourceRef source, CFRunLoopMode)
{
    // JUCE's loop has a single mode, so every mode is served.
    if (loop != nullptr && source != nullptr)
        source->addTo (*loop);
}

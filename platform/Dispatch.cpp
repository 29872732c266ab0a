/*
 * Turns delayed main-queue calls into work for the current session's DelayedWork, in whole
 * seconds.
 */
#include "platform/Dispatch.h"

#include "platform/Session.h"

struct OpaqueDispatchQueue
{
};

dispatch_time_t dispatch_time (dispatch_time_t when, std::int64_t deltaNanoseconds)
{
    return deltaNanoseconds > 0 ? when + (dispatch_time_t) deltaNanoseconds : when;
}

dispatch_queue_t dispatch_get_main_queue()
{
    // Only its address counts: dispatch_after_f compares against it.
    static OpaqueDispatchQueue mainQueue;
    return &mainQueue;
}

void dispatch_after_f (dispatch_time_t when, dispatch_queue_t queue, void* context, dispatch_function_t work)
{
    if (queue != dispatch_get_main_queue() || work == nullptr)
        return;

    // Rounds up: 1500000000 ns plus 999999999, divided by 1000000000, gives 2, while 0 stays 0.
    const auto seconds = (unsigned int) ((when + NSEC_PER_SEC - 1) / NSEC_PER_SEC);
    platform::currentSession()->getDelayedWork().post (seconds, [context, work]
                                                       { work (context); });
}

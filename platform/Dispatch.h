#pragma once

#include <cstdint>

/*  libdispatch-shaped calls, as far as the program uses them: work on the main queue (the message
    loop) after a delay. The delay is measured by the machine's clock, in whole seconds rounded up,
    as the POSIX-shaped sleep measures it; a time is a delay from now. Work still waiting when the
    machine is replaced is dropped with the machine's other registrations.
*/

struct OpaqueDispatchQueue;

using dispatch_time_t = std::uint64_t;
using dispatch_queue_t = OpaqueDispatchQueue*;
using dispatch_function_t = void (*) (void* context);

constexpr dispatch_time_t DISPATCH_TIME_NOW = 0;
constexpr std::uint64_t NSEC_PER_SEC = 1000000000ull;

dispatch_time_t dispatch_time (dispatch_time_t when, std::int64_t deltaNanoseconds);
dispatch_queue_t dispatch_get_main_queue();

/** Only the main queue runs work; other queues are never served. */
void dispatch_after_f (dispatch_time_t when, dispatch_queue_t queue, void* context, dispatch_function_t work);

#pragma once

#include <functional>

/** Handles one batch of pending messages: one turn of the message loop. */
void turnMessageLoop();

/** Runs the message loop until the condition holds or the time is up; returns the condition. */
bool turnMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs);

#pragma once

#include <functional>

/** Runs the JUCE message loop on this (the message) thread for the given time. */
void pumpMessages (int milliseconds);

/** Runs the message loop until the condition holds or the time is up; returns the condition. */
bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds);

/** Runs every message posted so far (the loop runs them in order); false when that took longer
    than the time. */
bool runMessagesPostedSoFar (int timeoutMilliseconds);

/** Runs the message loop for that time; the longest it was kept from running meanwhile, in
    milliseconds. */
double longestStallOfTheMessageLoop (int milliseconds);

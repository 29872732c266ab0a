/*
 * Turns the platform's call into an async update that wakes each meter.
 */
#include "panel/MeterWakeUp.h"

MeterWakeUp::MeterWakeUp (const juce::Array<LevelMeter2*>& metersToWake) :
    meters (metersToWake)
{
}

MeterWakeUp::~MeterWakeUp()
{
    stopListening();
}

void MeterWakeUp::listen()
{
    platform::addOutputSoundListener (*this);
}

void MeterWakeUp::stopListening()
{
    // Unsubscribing comes first: a call arriving after the cancel would queue another update.
    platform::removeOutputSoundListener (*this);
    cancelPendingUpdate();
}

void MeterWakeUp::outputSoundBegan()
{
    triggerAsyncUpdate();
}

void MeterWakeUp::handleAsyncUpdate()
{
    for (auto* meter : meters)
        meter->levelMayHaveRisen();
}

#pragma once

#include "controls/LevelMeter2.h"
#include "platform/OutputLevels.h"

/** Starts the panel's resting meters again at the first sound after silence. The platform tells
    of it on a thread of its own; the meters are woken on the message thread, once for any number
    of tellings in between.
*/
class MeterWakeUp final : private platform::OutputSoundListener,
                          private juce::AsyncUpdater
{
public:
    explicit MeterWakeUp (const juce::Array<LevelMeter2*>& metersToWake);
    ~MeterWakeUp() override;

    /** Listens to the platform's current levels from now on. */
    void listen();
    void stopListening();

private:
    void outputSoundBegan() override;
    void handleAsyncUpdate() override;

    const juce::Array<LevelMeter2*>& meters;

    JUCE_DECLARE_NON_COPYABLE (MeterWakeUp)
};

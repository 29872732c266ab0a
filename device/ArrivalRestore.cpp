#include "device/ArrivalRestore.h"

#include "device/AudioBinding.h"

bool isRestorePending()
{
    const AudioObjectPropertyAddress address { kQuorDevicePropertyRestorePending, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain };
    UInt32 pending = 0;
    UInt32 size = sizeof (pending);

    // A machine that does not know the property has nothing of the kind to come.
    return AudioObjectGetPropertyData (gOutAudioObjectID, &address, 0, nullptr, &size, &pending) == kAudioHardwareNoError && pending != 0;
}

void ArrivalRestore::arrived (Clock::time_point now)
{
    arrivedAt = windowStart = now;
    pending = false;
}

void ArrivalRestore::observe (const std::function<bool()>& restorePending, Clock::time_point now)
{
    if (! isWaitingForTheSoundServer (now))
    {
        pending = false;
        return;
    }

    const auto stillPending = restorePending();

    // The restore lands as the node is made, or just after: the window starts again there.
    if (pending && ! stillPending)
        windowStart = now;

    pending = stillPending;
}

bool ArrivalRestore::countsAsRestore (Clock::time_point now) const
{
    return (pending && isWaitingForTheSoundServer (now)) || now - windowStart < arrivalRestoreWindow;
}

bool ArrivalRestore::isWaitingForTheSoundServer (Clock::time_point now) const
{
    return now - arrivedAt < longestWaitForTheSoundServer;
}

#include "rig/RigWriteLatency.h"

#include "Statistics.h"
#include "device/ArrivalRestore.h"
#include "device/AudioBinding.h"
#include "inprocess/BoundPanel.h"
#include "inprocess/MessageLoopTurns.h"
#include "inprocess/WriteStamp.h"
#include "machines/MachineChoice.h"
#include "platform/CoreAudio.h"
#include "platform/MachineSelection.h"
#include "rig/CardWatch.h"

#include <cstdlib>

namespace
{
constexpr int waitMs = 1000, graphTimeoutMs = 10000;
const char* const pelvanoControl = "pelvano";

/** The two values a move alternates between, so that every move is a change: -10 and -10.5 dB,
    and the rig's steps for them (0.5 dB each, up from -96 dB). */
double decibelsOfMove (int move)
{
    return move % 2 == 0 ? -10.0 : -10.5;
}

long stepOf (double decibels)
{
    return std::lround ((decibels + 96.0) * 2.0);
}

LatencyPercentiles percentilesOf (const std::vector<double>& latenciesMs)
{
    return { percentile (latenciesMs, 0.50), percentile (latenciesMs, 0.99) };
}

/** Waits, turning the message loop, until the watch has seen this new value of channel 8; when
    it was seen, or nothing. */
std::optional<double> waitForValue (const CardWatch& watch, int changesBefore, long step)
{
    const auto seen = turnMessageLoopUntil ([&]
                                            { return watch.getChanges() != changesBefore && watch.getLastValue() == step; },
                                            waitMs);
    return seen ? std::optional<double> (watch.getLastChangeMs()) : std::nullopt;
}

/** Another program writes channel 8 through a control handle of its own, as amixer would. */
std::optional<std::vector<double>> measureDirectWrites (const CardWatch& watch, int moves)
{
    snd_ctl_t* control = nullptr;
    auto* value = makePlaybackVolumeValue();

    if (value == nullptr || snd_ctl_open (&control, pelvanoControl, 0) < 0 || snd_ctl_elem_read (control, value) < 0)
    {
        if (control != nullptr)
            snd_ctl_close (control);

        snd_ctl_elem_value_free (value);
        return std::nullopt;
    }

    std::vector<double> latenciesMs;

    for (int move = 0; move < moves; ++move)
    {
        const auto step = stepOf (decibelsOfMove (move));
        const auto changesBefore = watch.getChanges();
        const auto startMs = juce::Time::getMillisecondCounterHiRes();
        snd_ctl_elem_value_set_integer (value, CardWatch::eighthChannel, step);
        snd_ctl_elem_write (control, value);

        if (const auto seenMs = waitForValue (watch, changesBefore, step))
            latenciesMs.push_back (*seenMs - startMs);
    }

    snd_ctl_close (control);
    snd_ctl_elem_value_free (value);
    return latenciesMs.size() == (size_t) moves ? std::optional (latenciesMs) : std::nullopt;
}

/** A user's moves of the eighth channel's fader (CH78's right); the panel then writes all eight
    channels, the eighth last. */
std::optional<RigWriteLatency> measureFaderMoves (MainComponent& panel, const WriteStamp& stamp, const CardWatch& watch, int moves)
{
    auto& fader = panel.ch78->rightSlider;
    std::vector<double> seenMs, atMachineMs;

    for (int move = 0; move < moves; ++move)
    {
        const auto decibels = decibelsOfMove (move);
        const auto changesBefore = watch.getChanges();
        const auto startMs = juce::Time::getMillisecondCounterHiRes();
        fader.setValue (decibels, juce::sendNotificationSync);

        if (const auto seen = waitForValue (watch, changesBefore, stepOf (decibels)))
        {
            seenMs.push_back (*seen - startMs);
            atMachineMs.push_back (stamp.getLastEighthChannelWriteMs() - startMs);
        }
    }

    if (seenMs.size() != (size_t) moves)
        return std::nullopt;

    return RigWriteLatency { percentilesOf (seenMs), percentilesOf (atMachineMs), {} };
}

/** Whether the machine has its PipeWire graph: only the graph gives a rate while nothing plays. */
bool hasGraph (platform::Machine& machine)
{
    platform::PropertyValue rate;
    return machine.getAudioProperty (gOutAudioObjectID, { kAudioDevicePropertyNominalSampleRate, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain }, rate) == kAudioHardwareNoError;
}
} // namespace

std::optional<RigWriteLatency> measureRigWriteLatency (int moves)
{
    // The machine the panel itself would choose for this.
    ::setenv ("PELVANO_MACHINE", "linux", 1);
    const auto stamp = std::make_shared<WriteStamp> (platform::createDefaultMachine());
    platform::setMachine (stamp);

    std::optional<RigWriteLatency> figures;

    {
        const auto panel = openBoundPanel();
        const CardWatch watch (pelvanoControl);

        // The graph comes on a thread of its own; once it is there, the panel reads every channel again.
        if (isBound (*panel) && watch.isWatching() && turnMessageLoopUntil ([&stamp]
                                                                            { return hasGraph (*stamp); },
                                                                            graphTimeoutMs))
        {
            // Another program's writes soon after the arrival are taken for a restore of saved
            // volumes and answered with the panel's: the reference's writes come after that time.
            juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) arrivalRestoreWindow.count());
            settle (*panel);
            const auto direct = measureDirectWrites (watch, moves);
            settle (*panel);
            figures = measureFaderMoves (*panel, *stamp, watch, moves);

            if (figures.has_value() && direct.has_value())
                figures->reference = percentilesOf (*direct);
            else
                figures.reset();
        }
    }

    platform::setMachine (nullptr);
    forgetBoundDevices();
    return figures;
}

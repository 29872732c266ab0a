/*
 * Merges the volumes written here with the node's reports, so that a stale report cannot undo a
 * fresh write. A write changes the value shown and leaves a waiting entry; received() clears that
 * entry when the value comes back, and expire() drops it after the patience and falls back to the
 * last report. nextExpiry() tells the owner when to call expire().
 */
#include "machines/linux/pipewire/SoftwareVolume.h"

namespace linuxaudio
{
namespace
{
// Reaching the patience exactly counts as waited, so an expire() made right at the time
// nextExpiry() gave does drop the entry.
bool hasWaited (SoftwareVolume::Clock::time_point when, SoftwareVolume::Clock::time_point now)
{
    return now - when >= SoftwareVolume::patience;
}
} // namespace

std::optional<std::vector<float>> SoftwareVolume::writeChannel (std::size_t channel, float amplitude, Clock::time_point now)
{
    // Before the first report the array is empty, so this refuses any channel.
    if (channel >= shown.channelVolumes.size())
        return std::nullopt;

    shown.channelVolumes[channel] = amplitude;
    // A second write replaces the entry and restarts its patience; a report of the first value no
    // longer ends the wait.
    waiting[channel] = Written { amplitude, now };
    return shown.channelVolumes;
}

bool SoftwareVolume::writeMute (bool muted, Clock::time_point now)
{
    if (! isKnown() || ! shown.mute.has_value())
        return false;

    shown.mute = muted;
    waitingMute = WrittenMute { muted, now };
    return true;
}

VolumeChange SoftwareVolume::received (const VolumeProps& reported)
{
    VolumeChange change;
    const auto& volumes = reported.channelVolumes;

    if (! volumes.empty() && volumes.size() != shown.channelVolumes.size())
    {
        // The first report, or the node's channels changed: nothing written can wait for it.
        shown.channelVolumes = volumes;
        // Keeps one waiting slot per channel shown, which the loops here and in expire() index by.
        waiting.assign (volumes.size(), std::nullopt);

        for (std::uint32_t channel = 0; channel < volumes.size(); ++channel)
            change.channels.push_back (channel);
    }
    else
    {
        for (std::uint32_t channel = 0; channel < volumes.size(); ++channel)
        {
            if (waiting[channel].has_value())
            {
                // With 0.8 written over 0.5, a late report of 0.5 leaves 0.8 shown and waiting; a
                // report of 0.8 ends the wait.
                if (waiting[channel]->value == volumes[channel])
                    waiting[channel].reset();
            }
            else if (shown.channelVolumes[channel] != volumes[channel])
            {
                shown.channelVolumes[channel] = volumes[channel];
                change.channels.push_back (channel);
            }
        }
    }

    // Kept even for channels that wait, since expire() falls back to it.
    if (! volumes.empty())
        lastReport.channelVolumes = volumes;

    if (reported.mute.has_value())
    {
        lastReport.mute = reported.mute;

        if (waitingMute.has_value())
        {
            if (waitingMute->value == *reported.mute)
                waitingMute.reset();
        }
        else if (shown.mute != reported.mute)
        {
            shown.mute = reported.mute;
            change.mute = true;
        }
    }

    return change;
}

VolumeChange SoftwareVolume::expire (Clock::time_point now)
{
    VolumeChange change;

    for (std::uint32_t channel = 0; channel < waiting.size(); ++channel)
    {
        if (! waiting[channel].has_value() || ! hasWaited (waiting[channel]->when, now))
            continue;

        waiting[channel].reset();

        if (shown.channelVolumes[channel] != lastReport.channelVolumes[channel])
        {
            shown.channelVolumes[channel] = lastReport.channelVolumes[channel];
            change.channels.push_back (channel);
        }
    }

    if (waitingMute.has_value() && hasWaited (waitingMute->when, now))
    {
        waitingMute.reset();
        change.mute = shown.mute != lastReport.mute;
        shown.mute = lastReport.mute;
    }

    return change;
}

std::optional<SoftwareVolume::Clock::time_point> SoftwareVolume::nextExpiry() const
{
    std::optional<Clock::time_point> oldest;

    const auto consider = [&oldest] (Clock::time_point when)
    {
        if (! oldest.has_value() || when < *oldest)
            oldest = when;
    };

    for (const auto& written : waiting)
        if (written.has_value())
            consider (written->when);

    if (waitingMute.has_value())
        consider (waitingMute->when);

    if (! oldest.has_value())
        return std::nullopt;

    // Writes at 10.0 s and 11.5 s give 12.0 s.
    return *oldest + patience;
}
} // namespace linuxaudio

/*
 * Finds what streams a card has and what they are doing, from two sources. ALSA's control and PCM
 * calls list the devices and their greatest channel counts; the kernel's text files under
 * /proc/asound tell of streams that are already running, including those that cannot be opened
 * here. Both kinds of file go through readRunningParameter, which looks for one "field: number"
 * line. Cards with a negative index have no such folder, so they get their streams from the PCM of
 * their own name and report neither rate nor holders.
 */
#include "machines/linux/AlsaStreams.h"

#include "machines/linux/AlsaHandles.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>

namespace platform
{
namespace
{
std::string procFolderOf (int cardIndex)
{
    return "/proc/asound/card" + std::to_string (cardIndex);
}

/** A field ("channels", "rate") of a running stream's parameters; nothing while it is closed. */
std::optional<unsigned long> readRunningParameter (const std::string& parametersFile, const std::string& field)
{
    std::ifstream file (parametersFile);
    std::string line;
    // The colon is part of the match, so a field is not mistaken for a longer one that begins
    // alike. From "rate: 48000 (48000/1)" strtoul takes 48000 and stops at the space.
    const auto prefix = field + ": ";

    while (std::getline (file, line))
    {
        if (line.rfind (prefix, 0) != 0)
            continue;

        const char* digits = line.c_str() + prefix.size();
        char* end = nullptr;
        const auto value = std::strtoul (digits, &end, 10);
        // Only the first matching line counts; if no digits follow the prefix, the result is
        // nothing rather than 0.
        return end != digits ? std::optional<unsigned long> (value) : std::nullopt;
    }

    return std::nullopt;
}

std::string parametersFileOf (int cardIndex, int device, snd_pcm_stream_t stream)
{
    // For card 1, device 0 and playback this gives "/proc/asound/card1/pcm0p/sub0/hw_params"; only
    // the first substream is looked at.
    return procFolderOf (cardIndex) + "/pcm" + std::to_string (device) + (stream == SND_PCM_STREAM_PLAYBACK ? "p" : "c") + "/sub0/hw_params";
}

// Opens the PCM just long enough to ask for its limit. The non-blocking mode makes a busy device
// fail at once instead of waiting for its holder to let go.
std::optional<std::uint32_t> mostChannelsOf (const std::string& pcmName, snd_pcm_stream_t stream, int& error)
{
    snd_pcm_t* pcm = nullptr;
    error = snd_pcm_open (&pcm, pcmName.c_str(), stream, SND_PCM_NONBLOCK);

    if (error < 0)
        return std::nullopt;

    snd_pcm_hw_params_t* parameters = nullptr;
    snd_pcm_hw_params_alloca (&parameters);
    unsigned int channels = 0;
    // The "any" call fills the parameters with everything the device can do, so the maximum read
    // from them is the device's limit and not a current setting.
    const auto known = snd_pcm_hw_params_any (pcm, parameters) >= 0 && snd_pcm_hw_params_get_channels_max (parameters, &channels) >= 0;
    // The handle is a plain pointer, so it is closed here, before either result is returned.
    snd_pcm_close (pcm);
    return known ? std::optional<std::uint32_t> (channels) : std::nullopt;
}

// Gives 0 when the device neither opens nor has a running stream. The caller still stores that 0,
// which keeps the channel list in step with the device number list.
std::uint32_t kernelStreamChannels (int cardIndex, int device, snd_pcm_stream_t stream)
{
    int error = 0;
    const auto name = "hw:" + std::to_string (cardIndex) + "," + std::to_string (device);

    if (const auto channels = mostChannelsOf (name, stream, error))
        return *channels;

    // The sound server holds the device, so it runs a stream whose channels tell.
    return (std::uint32_t) readRunningParameter (parametersFileOf (cardIndex, device, stream), "channels").value_or (0);
}

// False is returned only before anything has been added to the card, so the caller can fall back
// without mixing two sources. A card that opens but has no PCM devices counts as read.
bool readKernelStreams (AlsaCard& card)
{
    snd_ctl_t* opened = nullptr;

    if (snd_ctl_open (&opened, card.identity.controlName.c_str(), SND_CTL_NONBLOCK) < 0)
        return false;

    const std::unique_ptr<snd_ctl_t, ControlDeleter> control (opened);
    snd_pcm_info_t* info = nullptr;
    snd_pcm_info_alloca (&info);
    // Starting from -1 asks ALSA for the first device; it sets -1 again after the last one, which
    // ends the loop.
    int device = -1;

    if (snd_ctl_pcm_next_device (control.get(), &device) < 0)
        return false;

    while (device >= 0)
    {
        for (const auto stream : { SND_PCM_STREAM_CAPTURE, SND_PCM_STREAM_PLAYBACK })
        {
            snd_pcm_info_set_device (info, (unsigned int) device);
            snd_pcm_info_set_subdevice (info, 0);
            snd_pcm_info_set_stream (info, stream);

            // A device may exist in one direction only; the query fails for the other, and no
            // entry is made for it.
            if (snd_ctl_pcm_info (control.get(), info) < 0)
                continue;

            const auto capture = stream == SND_PCM_STREAM_CAPTURE;
            (capture ? card.captureDevices : card.playbackDevices).push_back (device);
            (capture ? card.inputStreams : card.outputStreams).push_back (kernelStreamChannels (card.identity.index, device, stream));
        }

        // A failure midway keeps the devices found so far.
        if (snd_ctl_pcm_next_device (control.get(), &device) < 0)
            break;
    }

    return true;
}

/** A card of the configuration plays and records through the PCM of its own name, as ALSA's
    "hw" and "default" pairs do. */
void readConfiguredStreams (AlsaCard& card)
{
    // No device numbers are stored on this path, so captureDevices and playbackDevices stay empty
    // even when channels are found.
    int error = 0;

    if (const auto channels = mostChannelsOf (card.identity.controlName, SND_PCM_STREAM_CAPTURE, error))
        card.inputStreams.push_back (*channels);

    if (const auto channels = mostChannelsOf (card.identity.controlName, SND_PCM_STREAM_PLAYBACK, error))
        card.outputStreams.push_back (*channels);
}

// Lists the card's "pcm0p" and "pcm0c" style folders, playback before capture. Each group is
// sorted as text, since readdir promises no order; "pcm10p" therefore comes before "pcm2p".
std::vector<std::string> streamFolders (int cardIndex)
{
    const std::unique_ptr<DIR, DirectoryDeleter> folder (opendir (procFolderOf (cardIndex).c_str()));
    std::vector<std::string> playback, capture;

    if (folder == nullptr)
        return {};

    while (const auto* entry = readdir (folder.get()))
    {
        const std::string name = entry->d_name;

        if (name.rfind ("pcm", 0) == 0 && name.size() > 3)
            (name.back() == 'p' ? playback : capture).push_back (name);
    }

    std::sort (playback.begin(), playback.end());
    std::sort (capture.begin(), capture.end());
    playback.insert (playback.end(), capture.begin(), capture.end());
    return playback;
}
} // namespace

void readAlsaStreams (AlsaCard& card)
{
    // Cleared first because the readers below only append; a second call would otherwise list each
    // stream twice.
    card.inputStreams.clear();
    card.outputStreams.clear();
    card.captureDevices.clear();
    card.playbackDevices.clear();

    if (card.identity.index < 0 || ! readKernelStreams (card))
        readConfiguredStreams (card);
}

std::optional<double> readRunningRate (const AlsaCard& card)
{
    if (card.identity.index < 0)
        return std::nullopt;

    // With the playback folders first, a running playback stream decides the rate ahead of a
    // capture stream.
    for (const auto& folder : streamFolders (card.identity.index))
    {
        for (int sub = 0;; ++sub)
        {
            const auto file = procFolderOf (card.identity.index) + "/" + folder + "/sub" + std::to_string (sub) + "/hw_params";

            // Substreams are numbered from 0 without gaps, so the first file that cannot be opened
            // ends this folder.
            if (! std::ifstream (file).good())
                break;

            // A closed stream has no "rate" line, so the search goes on to the next substream.
            if (const auto rate = readRunningParameter (file, "rate"))
                return (double) *rate;
        }
    }

    return std::nullopt;
}

// The field name passed for the owner carries three trailing spaces because the status file pads
// its names before the colon; without them the line would not match.
std::vector<StreamHolder> readPlaybackHolders (const AlsaCard& card)
{
    std::vector<StreamHolder> holders;

    if (card.identity.index < 0)
        return holders;

    for (const auto& folder : streamFolders (card.identity.index))
    {
        if (folder.back() != 'p')
            continue;

        for (int sub = 0;; ++sub)
        {
            const auto stream = folder + "/sub" + std::to_string (sub);
            const auto status = procFolderOf (card.identity.index) + "/" + stream + "/status";

            if (! std::ifstream (status).good())
                break;

            // A closed stream's status reads "closed"; an open one's names its owner.
            if (const auto pid = readRunningParameter (status, "owner_pid   "); pid.has_value() && *pid > 0)
                holders.push_back ({ stream, (int) *pid });
        }
    }

    return holders;
}
} // namespace platform

/*
 * Opens a PipeWire capture stream on a sink and feeds its samples into a PeakWindow, from which
 * getPeaks answers. The negotiated format sets the rate, which turns a buffer's frame count into a
 * duration. Buffers arrive on the data thread while peaks are read elsewhere, so windowLock guards
 * the window and the rate is atomic. Without channels or a connection there is no stream, and the
 * peaks stay empty.
 */
#include "machines/linux/pipewire/OutputMeter.h"

#include "machines/linux/pipewire/PodValues.h"

#include <pipewire/pipewire.h>
#include <spa/debug/types.h>
#include <spa/param/audio/format-utils.h>
#include <spa/param/audio/type-info.h>

#include <algorithm>

namespace linuxaudio
{
namespace
{
// Looks the short name up in SPA's channel table; a name it does not list becomes the unknown
// channel, so the format still has an entry for each channel.
std::uint32_t channelIdOf (const std::string& position)
{
    const auto* type = spa_debug_type_find_short (spa_type_audio_channel, position.c_str());
    return type != nullptr ? type->type : (std::uint32_t) SPA_AUDIO_CHANNEL_UNKNOWN;
}
} // namespace

OutputMeter::OutputMeter (pw_core& core, const std::string& sinkSerial, const std::vector<std::string>& positions) :
    channels ((std::uint32_t) std::min<std::size_t> (positions.size(), SPA_AUDIO_MAX_CHANNELS))
{
    // Also keeps take() from dividing by zero, since without a stream it is never called.
    if (channels == 0)
        return;

    auto* properties = pw_properties_new (PW_KEY_MEDIA_TYPE, "Audio",
                                          PW_KEY_MEDIA_CATEGORY, "Capture",
                                          PW_KEY_NODE_NAME, "pelvano-meters",
                                          PW_KEY_STREAM_CAPTURE_SINK, "true",
                                          PW_KEY_STREAM_DONT_REMIX, "true",
                                          PW_KEY_NODE_PASSIVE, "true",
                                          PW_KEY_TARGET_OBJECT, sinkSerial.c_str(),
                                          nullptr);
    stream = pw_stream_new (&core, "Pelvano meters", properties);

    if (stream == nullptr)
        return;

    // The listener keeps a pointer to this table and not a copy, so it has to outlive the stream;
    // hence static.
    static const auto events = []
    {
        pw_stream_events e {};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.param_changed = onParamChanged;
        e.process = onProcess;
        return e;
    }();
    pw_stream_add_listener (stream, &listener, &events, this);

    // The rate stays 0, which leaves it out of the offered format, so the stream accepts the
    // graph's rate and onParamChanged learns which one it is.
    spa_audio_info_raw format {};
    format.format = SPA_AUDIO_FORMAT_F32;
    format.channels = channels;

    for (std::uint32_t i = 0; i < channels; ++i)
        format.position[i] = channelIdOf (positions[i]);

    std::uint8_t buffer[512];
    auto builder = SPA_POD_BUILDER_INIT (buffer, sizeof (buffer));
    const spa_pod* params[] = { spa_format_audio_raw_build (&builder, SPA_PARAM_EnumFormat, &format) };
    // Processed on PipeWire's data thread: at every cycle of the graph, a wake-up of the loop
    // thread less, which is all the peaks would have cost there.
    const auto flags = (pw_stream_flags) (PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);

    if (pw_stream_connect (stream, PW_DIRECTION_INPUT, PW_ID_ANY, flags, params, 1) < 0)
    {
        // The hook goes first so that destroying the stream calls nothing back; the null pointer
        // then makes isConnected() false and gives the destructor nothing to do.
        spa_hook_remove (&listener);
        pw_stream_destroy (stream);
        stream = nullptr;
    }
}

OutputMeter::~OutputMeter()
{
    if (stream == nullptr)
        return;

    spa_hook_remove (&listener);
    pw_stream_destroy (stream);
}

std::vector<float> OutputMeter::getPeaks()
{
    lastAsked = PeakWindow::Clock::now();
    const std::lock_guard<std::mutex> guard (windowLock);
    return window.peaksAt (lastAsked);
}

void OutputMeter::onParamChanged (void* data, std::uint32_t id, const spa_pod* param)
{
    auto& meter = *static_cast<OutputMeter*> (data);

    // A null parameter means the format was cleared; the last known rate is kept.
    if (id != SPA_PARAM_Format || param == nullptr)
        return;

    if (const auto negotiated = readFormatRate (*param); negotiated.has_value() && *negotiated > 0)
        meter.rate = *negotiated;
}

void OutputMeter::onProcess (void* data)
{
    auto& meter = *static_cast<OutputMeter*> (data);
    auto* buffer = pw_stream_dequeue_buffer (meter.stream);

    if (buffer == nullptr)
        return;

    // F32 is an interleaved format, so the first data block holds the samples of all channels.
    if (buffer->buffer->n_datas > 0)
        meter.take (buffer->buffer->datas[0]);

    // Each dequeued buffer goes back, even one without usable data; otherwise the stream would run
    // out of buffers.
    pw_stream_queue_buffer (meter.stream, buffer);
}

void OutputMeter::take (const spa_data& data)
{
    if (data.data == nullptr || data.chunk == nullptr)
        return;

    // Offset and size are cut to the mapped memory, the size after the offset, so the subtraction
    // cannot wrap below zero.
    const auto offset = std::min (data.chunk->offset, data.maxsize);
    const auto size = std::min (data.chunk->size, data.maxsize - offset);
    // Counts whole frames only: 32768 bytes of 8 channels are 32768 / 32 = 1024 frames, which last
    // about 21.3 ms at 48000 Hz.
    const auto frames = size / (sizeof (float) * channels);
    const auto length = std::chrono::duration_cast<PeakWindow::Clock::duration> (std::chrono::duration<double> ((double) frames / rate));

    const std::lock_guard<std::mutex> guard (windowLock);
    window.add (PeakWindow::Clock::now(), length, (const float*) ((const std::uint8_t*) data.data + offset), frames, channels);
}
} // namespace linuxaudio

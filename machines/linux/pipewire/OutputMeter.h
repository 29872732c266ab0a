#pragma once

#include "machines/linux/pipewire/PeakWindow.h"

#include <pipewire/stream.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace linuxaudio
{
/** A capture stream on a sink's monitor and the peaks of what it brought in. On stock settings
    the monitor carries what the sink is given, before its own volume and mute and before any
    hardware volume. Channels are taken one to one by position, never remixed. The stream is
    passive, so that it never keeps the sink from suspending at silence. Lives on the PipeWire loop: made, read and destroyed with
    the loop locked; its window is guarded of its own, as PipeWire's data thread processes the stream. */
class OutputMeter final
{
public:
    /** Positions as the sink's audio.position names them ("FL", "AUX0" ...). */
    OutputMeter (pw_core& core, const std::string& sinkSerial, const std::vector<std::string>& positions);
    ~OutputMeter();

    bool isConnected() const { return stream != nullptr; }

    /** The peaks now, and the time of this ask. */
    std::vector<float> getPeaks();

    /** Whether the last ask is longer ago than this. */
    bool isUnaskedFor (PeakWindow::Clock::duration time) const { return PeakWindow::Clock::now() - lastAsked > time; }

private:
    static void onParamChanged (void* data, std::uint32_t id, const spa_pod* param);
    static void onProcess (void* data);

    void take (const spa_data& data);

    const std::uint32_t channels;
    pw_stream* stream = nullptr;
    spa_hook listener {};
    std::atomic<int> rate { 48000 }; // negotiated on the loop, read on the data thread
    std::mutex windowLock;           // the stream is processed on PipeWire's data thread
    PeakWindow window;
    PeakWindow::Clock::time_point lastAsked = PeakWindow::Clock::now();
};
} // namespace linuxaudio

#pragma once

#include "machines/linux/pipewire/PeakWindow.h"

#include <pipewire/stream.h>

#include <mutex>
#include <string>

namespace linuxaudio
{
/** A capture stream on a sink's monitor, which carries what the sink plays after its software
    volume and before any hardware volume, and the peaks of what it brought in. Channels are
    taken one to one, never remixed. Lives on the PipeWire loop: made, read and destroyed with
    the loop locked; its window is guarded of its own, whichever thread processes the stream. */
class OutputMeter final
{
public:
    OutputMeter (pw_core& core, const std::string& sinkSerial, std::uint32_t channels);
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
    int rate = 48000;
    std::mutex windowLock; // the stream may be processed on PipeWire's data thread
    PeakWindow window;
    PeakWindow::Clock::time_point lastAsked = PeakWindow::Clock::now();
};
} // namespace linuxaudio

#pragma once

namespace linuxtest
{
/** The Pelvano's stream file as the kernel's USB-audio driver writes it (/proc/asound/cardN/stream0,
    the layout of the driver's sound/usb/proc.c): playback at four rates, so 176400 and 192000 are
    rates the card does not have; capture at six. */
constexpr auto pelvanoStreamFile = R"(Quor Sound Systems Pelvano at usb-0000:00:14.0-2, high speed : USB Audio

Playback:
  Status: Stop
  Interface 1
    Altset 1
    Format: S32_LE
    Channels: 8
    Endpoint: 0x01 (1 OUT) (ASYNC)
    Rates: 44100, 48000, 88200, 96000
    Data packet interval: 125 us
    Bits: 24
    Channel map: FL FR FC LFE RL RR SL SR

Capture:
  Status: Stop
  Interface 2
    Altset 1
    Format: S32_LE
    Channels: 2
    Endpoint: 0x82 (2 IN) (ASYNC)
    Rates: 44100, 48000, 88200, 96000, 176400, 192000
    Data packet interval: 125 us
    Bits: 24
    Channel map: FL FR
)";
} // namespace linuxtest

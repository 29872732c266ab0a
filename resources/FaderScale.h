#pragma once

/** The faders' range in dB and their step: the artwork prints its scale for this range, and the
    faders move over it. */
namespace FaderScale
{
constexpr double bottomDecibels = -63.5;
constexpr double topDecibels = 0.0;
constexpr double stepDecibels = 0.5;
} // namespace FaderScale

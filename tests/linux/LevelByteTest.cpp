/*
 * Checks how a linear peak, a gain in dB and a mute flag become one signed meter byte.
 */
#include "machines/linux/pipewire/LevelByte.h"

#include <gtest/gtest.h>

namespace
{
struct LevelCase
{
    float peak, gainDb;
    bool muted;
    std::int8_t byte;
};

class APeak : public ::testing::TestWithParam<LevelCase>
{
};

TEST_P (APeak, ReadsAsTheMetersByteAfterGainAndMute)
{
    EXPECT_EQ (linuxaudio::levelByteOf (GetParam().peak, GetParam().gainDb, GetParam().muted), GetParam().byte);
}

// A gain of -20 dB is a factor of 0.1, so 123 becomes 12.3 and reads 12; half scale, 61.5, reads
// 62, so the result is rounded. A peak above 1.0 stays at 123.
INSTANTIATE_TEST_SUITE_P (Levels, APeak,
                          ::testing::Values (LevelCase { 1.0f, 0.0f, false, 123 },
                                             LevelCase { 1.0f, -20.0f, false, 12 },
                                             LevelCase { 0.5f, 0.0f, false, 62 },
                                             LevelCase { 1.0f, -63.5f, false, 0 },
                                             LevelCase { 1.0f, 0.0f, true, 0 },
                                             LevelCase { 1.5f, 0.0f, false, 123 }));
} // namespace

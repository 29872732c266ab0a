/*
 * Checks that a preset survives being written as text and read back, that damaged text is refused
 * with a reason, and which names a preset may carry. One sample preset is formatted into good
 * text, and most refusal cases are that text with one spot replaced, cut off or added to. Each of
 * those is refused for its own damage, provided the replaced spot really occurs in the text.
 */
#include "state/Preset.h"

#include <gtest/gtest.h>

namespace
{
// Indexes are one below the numbers in the text: faders[1] is written as "fader 2" and links[1] as
// "link 3/4".
Preset makePreset()
{
    Preset preset;
    preset.state.faders = { -1, -2.5, -3, -4, -5, -6, -7, -63.5 };
    preset.state.mutes[3] = preset.state.mutes[ControlState::masterLeftMute] = true;
    preset.state.links[1] = preset.state.links[ControlState::masterLink] = false;
    preset.rate = 96000.0;
    return preset;
}

// Changes the first occurrence. When the text to replace is missing, a failure is recorded and the
// input comes back unchanged, so a change of format shows up here and not just as a puzzling parse
// result.
std::string replaced (std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find (from);
    EXPECT_NE (at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace (at, from.size(), to);
}

TEST (Preset, ItsTextReadsBackAsWritten)
{
    const auto text = formatPreset (makePreset());
    EXPECT_EQ (text.rfind ("Pelvano preset 1\n", 0), 0u);
    EXPECT_NE (text.find ("fader 2 -2.5\n"), std::string::npos);
    EXPECT_NE (text.find ("mute master-left on\n"), std::string::npos);
    EXPECT_NE (text.find ("link 3/4 off\n"), std::string::npos);

    const auto parsed = parsePreset (text);
    ASSERT_TRUE (parsed.preset.has_value()) << parsed.error;
    EXPECT_EQ (parsed.preset->state, makePreset().state);
    EXPECT_EQ (parsed.preset->rate, 96000.0);

    // -80.3 lies below the faders' range and off the half-decibel steps, yet it is kept. The
    // refusals further down mark the limits: -150 is too low, and -1.2, inside the range, must be
    // on a step.
    const auto belowTheRange = parsePreset (replaced (text, "fader 8 -63.5", "fader 8 -80.3"));
    ASSERT_TRUE (belowTheRange.preset.has_value()) << "another program's volume, kept as it was";
    EXPECT_EQ (belowTheRange.preset->state.faders[7], -80.3);

    const auto withoutRate = parsePreset (replaced (text, "rate 96000\n", ""));
    ASSERT_TRUE (withoutRate.preset.has_value());
    EXPECT_FALSE (withoutRate.preset->rate.has_value());
}

struct DamagedPreset
{
    const char* name;
    std::string text;
};

// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of
// DamagedPreset; a failure then shows the case's name.
void PrintTo (const DamagedPreset& damaged, std::ostream* os)
{
    *os << damaged.name;
}

class PresetRefused : public ::testing::TestWithParam<DamagedPreset>
{
};

TEST_P (PresetRefused, WithAReason)
{
    const auto parsed = parsePreset (GetParam().text);
    EXPECT_FALSE (parsed.preset.has_value());
    EXPECT_FALSE (parsed.error.empty());
}

const auto good = formatPreset (makePreset());

INSTANTIATE_TEST_SUITE_P (Texts, PresetRefused, ::testing::Values (DamagedPreset { "Empty", "" }, DamagedPreset { "SettingsFile", "<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"CH12Left\" val=\"-3.0\"/>\n</PROPERTIES>\n" }, DamagedPreset { "AnotherVersion", replaced (good, "preset 1", "preset 2") }, DamagedPreset { "CutShort", good.substr (0, good.size() / 2) }, DamagedPreset { "ARepeatedLine", good + "fader 1 -3.0\n" }, DamagedPreset { "AnUnknownLine", good + "gain 1 3\n" }, DamagedPreset { "OffTheGrid", replaced (good, "fader 1 -1.0", "fader 1 -1.2") }, DamagedPreset { "BelowAnyInterface", replaced (good, "fader 8 -63.5", "fader 8 -150.0") }, DamagedPreset { "AboveTheTop", replaced (good, "fader 8 -63.5", "fader 8 1.0") }, DamagedPreset { "NotANumber", replaced (good, "fader 3 -3.0", "fader 3 loud") }, DamagedPreset { "MuteNeitherOnNorOff", replaced (good, "mute 1 off", "mute 1 yes") }, DamagedPreset { "BadRate", replaced (good, "rate 96000", "rate 96k") }), [] (const auto& info)
                          { return std::string (info.param.name); });

TEST (PresetName, IsCheckedBeforeItBecomesAFileName)
{
    for (const auto* fine : { "Studio", "late night mix", "A-B_2", "Ünïcode" })
        EXPECT_TRUE (presets::checkName (fine).empty()) << fine;

    // 65 characters are one too many, as the 64 accepted below show, and the last entry is not
    // valid UTF-8.
    for (const auto& refused : std::vector<std::string> { "", "a/b", "..", "x..y", ".hidden", "tab\there", "line\nbreak", std::string (65, 'x'), "\xff\xfe" })
        EXPECT_FALSE (presets::checkName (refused).empty()) << refused;

    EXPECT_TRUE (presets::checkName (std::string (64, 'x')).empty());
}
} // namespace

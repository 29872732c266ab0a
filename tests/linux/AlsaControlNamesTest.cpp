/*
 * Checks the two ways a sound card is found without opening it: kernel cards by the file names in
 * a device folder, and cards of a plugin by the control definitions in an ALSA configuration. The
 * first runs on a temporary folder of plain files. For the second, each row's text goes through
 * parse into a configuration tree in memory, and the names found in that tree are compared with
 * the row's list. No sound hardware is needed.
 */
#include "machines/linux/AlsaControlNames.h"

#include "machines/linux/AlsaHandles.h"

#include <alsa/asoundlib.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

namespace
{
using Configuration = std::unique_ptr<snd_config_t, platform::ConfigDeleter>;

Configuration parse (const std::string& text)
{
    snd_config_t* top = nullptr;
    snd_input_t* input = nullptr;

    if (snd_config_top (&top) < 0)
        return nullptr;

    // Owned from here on, so the early return below doesn't leak the tree.
    Configuration configuration (top);

    if (snd_input_buffer_open (&input, text.c_str(), (ssize_t) text.size()) < 0)
        return nullptr;

    const auto loaded = snd_config_load (top, input);
    // Closed before the result is looked at, so a text that fails to load doesn't leak the input.
    snd_input_close (input);
    // The move is needed: in a conditional expression the local would be copied, which a
    // unique_ptr forbids.
    return loaded >= 0 ? std::move (configuration) : nullptr;
}

TEST (LinuxKernelCards, AreTheControlDevicesOfTheDeviceFolderByIndex)
{
    // An array and not a pointer to a literal, because mkdtemp writes the final name over the X's.
    char folderName[] = "/tmp/pelvano-snd-XXXXXX";
    ASSERT_NE (mkdtemp (folderName), nullptr);
    const std::filesystem::path devices (folderName);

    // Near misses are among them: no number, a letter for the number, and a letter after it.
    for (const auto* name : { "controlC12", "controlC0", "controlC3", "pcmC0D0p", "controlC", "controlCx", "controlC4p", "timer", "seq" })
        std::ofstream (devices / name).put ('\n');

    // In order of number: sorted as text, 12 would come before 3.
    EXPECT_EQ (platform::findKernelCardIndices (devices.string()), (std::vector<int> { 0, 3, 12 }));
    std::filesystem::remove_all (devices);
}

TEST (LinuxKernelCards, AreNoneWithoutTheDeviceFolder)
{
    EXPECT_TRUE (platform::findKernelCardIndices ("/nonexistent/snd").empty());
}

/** A configuration's control definitions and the cards of their own it lists. */
struct ConfiguredControls
{
    const char* name;
    const char* text;
    std::vector<std::string> listed;
};

// GoogleTest finds this by its name and the row's type, and prints it when a row fails.
void PrintTo (const ConfiguredControls& row, std::ostream* os)
{
    *os << row.name;
}

class LinuxConfiguredControls : public ::testing::TestWithParam<ConfiguredControls>
{
};

TEST_P (LinuxConfiguredControls, AreTheDefinitionsThatOpenACardOfTheirOwn)
{
    const auto configuration = parse (GetParam().text);
    ASSERT_NE (configuration, nullptr);

    EXPECT_EQ (platform::findConfiguredControls (*configuration), GetParam().listed);
}

// A definition is listed if its name alone can open it: shm's arguments lack defaults, so it is
// left out, while server's argument has one.
INSTANTIATE_TEST_SUITE_P (
    Definitions, LinuxConfiguredControls,
    ::testing::Values (
        ConfiguredControls { "APluginCard", "ctl.pelvano { type pelvano card 7 }", { "pelvano" } },
        ConfiguredControls { "TwoCardsInTheirOrder", "ctl.desk { type pelvano } ctl.pelvano { type pelvano }", { "desk", "pelvano" } },
        // The stock configuration's own: ctl.sysdefault names ctl.default, which is of the kernel's type.
        ConfiguredControls { "AnAliasOfAnother", "ctl.pelvano { type pelvano } ctl.other ctl.pelvano ctl.plain pelvano", { "pelvano" } },
        ConfiguredControls { "TheKernelsTypeListedByIndex", "ctl.mine { type hw card 0 } ctl.hw { @args [ CARD ] @args.CARD { type string default 0 } type hw card $CARD }", {} },
        ConfiguredControls { "HiddenFromListings", "ctl.hidden { type pelvano hint.show off } ctl.shown { type pelvano hint.show on }", { "shown" } },
        ConfiguredControls { "ArgumentsWithoutDefaults", "ctl.shm { @args [ SOCKET CTL ] @args.SOCKET { type string } @args.CTL { type string } type shm server $SOCKET ctl $CTL }", {} },
        ConfiguredControls { "ArgumentsWithDefaults", "ctl.server { @args [ SERVER ] @args.SERVER { type string default \"\" } type pipewire server $SERVER }", { "server" } },
        ConfiguredControls { "ADefinitionWithoutAType", "ctl.broken { card 7 }", {} },
        ConfiguredControls { "NoControlsAtAll", "pcm.pelvano { type null }", {} }),
    [] (const auto& info)
    { return std::string (info.param.name); });
} // namespace

/*
 * Runs the machine while a real process poses as the holder of the Pelvano's playback stream, and
 * checks whether the findings text names it. The rig is given the process's pid before the machine
 * starts, then the findings are read once as one string. A holder in the way must appear with its
 * name, pid and fix; otherwise no such line may appear.
 */
#include "platform/CoreAudio.h"
#include "support/ChildProgram.h"
#include "support/LinuxRigTest.h"

#include <filesystem>

namespace
{
/** Who holds the Pelvano's playback stream, as the kernel shows it: a row for each holder. */
struct HolderCase
{
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    const char* program; ///< the holder's file name, which the kernel gives as its name; nullptr: none
    bool inTheWay;
};

class LinuxMachineFindings : public LinuxRigTest,
                             public ::testing::WithParamInterface<HolderCase>
{
protected:
    std::string readFindings()
    {
        platform::PropertyValue value;
        EXPECT_EQ (read (kAudioObjectSystemObject, kQuorHardwarePropertyFindings, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain, value), 0);
        return std::holds_alternative<std::string> (value) ? std::get<std::string> (value) : "(unreadable)";
    }
};

TEST_P (LinuxMachineFindings, NamesAnotherProgramHoldingThePelvanosOutputWithTheFix)
{
    std::unique_ptr<linuxtest::ChildProgram> holder;
    const auto log = root.getChildFile ("holder.log").getFullPathName().toStdString();

    if (GetParam().program != nullptr)
    {
        const auto program = root.getChildFile (GetParam().program).getFullPathName().toStdString();
        // A process goes by the name of the file it runs, so a copy of sleep under the holder's
        // name passes for that program. The kernel keeps 15 characters of it; speaker-test has 12.
        std::filesystem::copy_file ("/bin/sleep", program);
        holder = std::make_unique<linuxtest::ChildProgram> (std::vector<std::string> { program, "60" }, linuxtest::Environment(), log);
    }

    const auto pid = holder != nullptr ? (int) holder->getPid() : 0;
    usb.showPlaybackHeldBy (AlsaRig::pelvanoCardIndex, pid);
    startMachine();

    const auto findings = readFindings();
    // A finding is one line: the trouble, a tab, the remedy and a newline. With pid 4242 the
    // remedy ends in kill 4242, so both places must carry the holder's own pid.
    const auto line = "Another program, " + std::string (GetParam().program == nullptr ? "" : GetParam().program) + " (process " + std::to_string (pid) + "), holds the Pelvano's output pcm0p/sub0 exclusively, so PipeWire cannot open it\t"
                                                                                                                                                          "close it, or end it: kill " +
                      std::to_string (pid) + "\n";

    if (GetParam().inTheWay)
        EXPECT_NE (findings.find (line), std::string::npos) << findings;
    else
        EXPECT_EQ (findings.find ("Another program"), std::string::npos) << findings;
}

const HolderCase holderCases[] {
    { "AnotherProgram", "speaker-test", true },
    { "PipeWiresOwnDaemon", "pipewire", false }, // its sink playing
    { "Nobody", nullptr, false },
};

INSTANTIATE_TEST_SUITE_P (Holders, LinuxMachineFindings, ::testing::ValuesIn (holderCases), [] (const auto& info)
                          { return std::string (info.param.name); });
} // namespace

/*
 * Turns the audio system's line-based findings and versions into a reply whose exit code says
 * whether anything was found.
 */
#include "state/MachineDoctor.h"

#include "device/AudioBinding.h"
#include "state/ControlCommand.h"

#include <sstream>

namespace doctor
{
controlchannel::Reply report (const std::string& findings, const std::string& machineVersions)
{
    std::istringstream lines (findings);
    std::string text, line;

    while (std::getline (lines, line))
    {
        if (line.empty())
            continue;

        // A tab parts the finding from its fix: "A\tB" prints A, then B as the fix. Without a tab,
        // the whole line is the finding.
        const auto tab = line.find ('\t');
        text += "  - " + line.substr (0, tab) + "\n";

        if (tab != std::string::npos)
            text += "    fix: " + line.substr (tab + 1) + "\n";
    }

    // This must be settled before the headings are added, since afterwards the text is never
    // empty.
    const auto blocked = ! text.empty();
    text = (blocked ? "In the way of a working Pelvano:\n" + text : "Nothing stands in the way of a working Pelvano.\n") + "\nVersions (for a bug report):\n  pelvano: " PELVANO_VERSION_STRING "\n";

    std::istringstream versions (machineVersions);

    while (std::getline (versions, line))
        if (! line.empty())
            text += "  " + line + "\n";

    return { blocked ? ctl::noInterface : ctl::done, text, {} };
}

controlchannel::Reply examineMachine()
{
    // A machine that looks for nothing still knows what keeps an interface away.
    const auto findings = readSystemText (kQuorHardwarePropertyFindings);
    // An absence reason is formatted like a finding, so a non-blank one also gives exit code 1.
    return report (findings.empty() ? readAbsenceReason() : findings, readSystemText (kQuorHardwarePropertyVersions));
}
} // namespace doctor

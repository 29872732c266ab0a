#pragma once

#include "state/ControlChannel.h"

#include <string>

/** pelvanoctl doctor: what the machine finds standing between this computer and a working
    interface, each with its fix, and the versions for a bug report. */
namespace doctor
{
/** The report for the machine's findings and versions as its system object gives them
    (kQuorHardwarePropertyFindings, kQuorHardwarePropertyVersions): exit 0 when nothing stands
    in the way, 1 otherwise. */
controlchannel::Reply report (const std::string& findings, const std::string& machineVersions);

/** The report for the machine that is set. */
controlchannel::Reply examineMachine();
} // namespace doctor

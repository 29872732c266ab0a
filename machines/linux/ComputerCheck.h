#pragma once

#include "machines/linux/AlsaCard.h"

#include <string>
#include <vector>

namespace platform
{
/** What a look at this computer's files and sound server finds standing between it and a working
    interface, one "what<TAB>fix" a line (see kQuorHardwarePropertyFindings); whatIsInTheWay is
    the machine's own first piece in the way, empty when none; the interfaces are its cards as
    the machine lists them. The environment names the user's folders. */
std::string findObstacles (const std::string& whatIsInTheWay, const std::vector<AlsaCard>& interfaces);

/** The kernel's, Debian's and the installed sound server's versions, one "part: version" a line. */
std::string readVersions();
} // namespace platform

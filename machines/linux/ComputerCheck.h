#pragma once

#include <string>

namespace platform
{
/** What a look at this computer's files finds standing between it and a working interface, one
    "what<TAB>fix" a line (see kQuorHardwarePropertyFindings); whatIsInTheWay is the machine's
    own first piece in the way, empty when none. The environment names the user's folders. */
std::string findObstacles (const std::string& whatIsInTheWay);

/** The kernel's, Debian's and the installed sound server's versions, one "part: version" a line. */
std::string readVersions();
} // namespace platform

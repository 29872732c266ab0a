#pragma once

#include <mutex>
#include <set>
#include <string>

namespace platform
{
/** Tells the user, in one line on stderr, about each part of the system a machine has to do
    without, and what that leaves out. A machine tells each once. */
class MissingPieces final
{
public:
    void report (const std::string& what, const std::string& consequence);

    /** Reports a piece without which no interface can be found; the first such piece is the
        machine's answer to why none is there. */
    void reportInTheWay (const std::string& what, const std::string& consequence);

    /** The first piece in the way, as a sentence for the window, without the details in
        parentheses that stderr gets; empty while none is known. */
    std::string getWhatIsInTheWay();

private:
    std::mutex lock;
    std::set<std::string> told;
    std::string inTheWay;
};
} // namespace platform

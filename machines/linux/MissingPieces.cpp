/*
 * Prints each distinct line once per object and keeps the first piece in the way for the window.
 */
#include "machines/linux/MissingPieces.h"

#include <cctype>
#include <cstdio>

namespace platform
{
void MissingPieces::report (const std::string& what, const std::string& consequence)
{
    const auto line = "Pelvano: " + what + ": " + consequence + "\n";
    const std::lock_guard<std::mutex> guard (lock);

    if (told.insert (line).second)
        std::fputs (line.c_str(), stderr);
}

void MissingPieces::reportInTheWay (const std::string& what, const std::string& consequence)
{
    report (what, consequence);

    // Locked only after report() has returned, as it takes the same non-recursive mutex.
    const std::lock_guard<std::mutex> guard (lock);

    // "no bus (timed out)" is kept as "no bus"; without " (" the whole text stays.
    if (inTheWay.empty())
        inTheWay = what.substr (0, what.find (" ("));
}

std::string MissingPieces::getWhatIsInTheWay()
{
    const std::lock_guard<std::mutex> guard (lock);
    auto sentence = inTheWay;

    if (! sentence.empty())
        sentence[0] = (char) std::toupper ((unsigned char) sentence[0]);

    return sentence;
}
} // namespace platform

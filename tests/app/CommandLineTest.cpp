/*
 * Checks that isFactoryDefaultsArgument compares the whole command line with /default and
 * /defaults, ignoring case, so a leading space, a second word or another prefix gives false.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

TEST (CommandLine, OnlyTheWholeFactoryDefaultsSwitchInAnyCaseCounts)
{
    const struct
    {
        const char* commandLine;
        bool resets;
    } cases[] = {
        { "/default", true },
        { "/defaults", true },
        { "/DEFAULT", true },
        { "/Defaults", true },
        { "/dEfAuLtS", true },
        { "", false },
        { "/default x", false },
        { " /default", false },
        { "/defaultss", false },
        { "default", false },
        { "-default", false },
        { "/defaults /defaults", false },
    };

    // Quoting the text in the message keeps an empty or space-led case readable.
    for (const auto& c : cases)
        EXPECT_EQ (isFactoryDefaultsArgument (c.commandLine), c.resets) << '"' << c.commandLine << '"';
}

#include "support/JuceTestEnvironment.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
/** The rig's USB testbed is seen only by a process that starts under umockdev's preload: a
    test program started without it starts itself again with it. Under AddressSanitizer the
    preload comes before the sanitizer's runtime, which the sanitizer must be told to accept. */
void runUnderTestbedPreload (char** argv)
{
    const char* preload = std::getenv ("LD_PRELOAD");

    if (preload != nullptr && std::string (preload).find ("libumockdev-preload") != std::string::npos)
        return;

    ::setenv ("LD_PRELOAD", "libumockdev-preload.so.0", 1);
    const char* asan = std::getenv ("ASAN_OPTIONS");
    const auto options = std::string (asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
    ::setenv ("ASAN_OPTIONS", options.c_str(), 1);
    ::execv ("/proc/self/exe", argv);
}
} // namespace

int main (int argc, char** argv)
{
    runUnderTestbedPreload (argv);

    // The tests choose their machines; a simulator the user happens to run must not answer them.
    ::setenv ("PELVANO_HW_SOCKET", "/nonexistent/pelvano-tests/hw.sock", 1);

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceTestEnvironment());
    return RUN_ALL_TESTS();
}

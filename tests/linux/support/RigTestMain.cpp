#include "rig/UsbTestbed.h"
#include "support/FixedEnvironment.h"
#include "support/JuceTestEnvironment.h"

#include <cstdlib>

int main (int argc, char** argv)
{
    // The rig's USB testbed is seen only by a process that starts under umockdev's preload.
    UsbTestbed::runUnderPreload (argv);

    // The tests choose their machines; a simulator the user happens to run must not answer them.
    ::setenv ("PELVANO_HW_SOCKET", "/nonexistent/pelvano-tests/hw.sock", 1);
    fixedenvironment::setBeforeAnyThreadStarts();

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceTestEnvironment());
    return RUN_ALL_TESTS();
}

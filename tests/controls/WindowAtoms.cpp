/*
 * Interns five window-manager atoms over an X connection of its own and keeps that connection open
 * for the whole test run. A GoogleTest global environment, registered during static
 * initialisation, owns it from before the first test until after the last.
 */
#include "WindowAtoms.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

struct WindowAtoms::Connection
{
    ::Display* display;
};

WindowAtoms::WindowAtoms (const char* displayName)
{
    if (auto* display = XOpenDisplay (displayName))
    {
        for (const auto* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_STATE", "WM_CHANGE_STATE" })
            XInternAtom (display, name, False);

        XSync (display, False);
        connection.reset (new Connection { display });
    }
}

WindowAtoms::~WindowAtoms()
{
    if (connection != nullptr)
        XCloseDisplay (connection->display);
}

namespace
{
/** Runs before the JUCE runtime comes up (it is registered first), so the tests can open windows. */
class WindowAtomsEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override { atoms = std::make_unique<WindowAtoms> (nullptr); }
    void TearDown() override { atoms = nullptr; }

private:
    std::unique_ptr<WindowAtoms> atoms;
};

// GoogleTest takes ownership of the environment, so nothing here deletes it.
[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment (new WindowAtomsEnvironment());
} // namespace

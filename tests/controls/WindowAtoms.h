#pragma once

#include <memory>

/** Keeps a connection to an X server open on which the window-manager atoms exist.

    JUCE looks WM_PROTOCOLS and WM_STATE up only if they already exist; on a fresh server without a
    window manager it then uses atom 0 for them, which the server rejects and which ends the
    program. Interning the atoms before JUCE connects, and staying connected so that the server
    does not reset and forget them, lets JUCE windows open on a bare Xvfb.
*/
class WindowAtoms final
{
public:
    /** Connects to the named display (null: $DISPLAY); holds nothing if that fails. */
    explicit WindowAtoms (const char* displayName);
    ~WindowAtoms();

    bool isConnected() const { return connection != nullptr; }

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};

#pragma once

#include "platform/UnixSocket.h"
#include "state/ControlChannel.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <optional>

/** Keeps one panel per user running and lets a later start hand its command line to it.

    The running panel holds a lock on a file in the user's private runtime folder, taken before
    it listens, and keeps it until the channel is destroyed; only the holder replaces a socket
    left by a panel that died. The channel is a Unix socket beside it. Only peers of the same user
    are accepted, and a message that is malformed, oversized or too slow to arrive is dropped.
*/
class SingleInstanceChannel final
{
public:
    using Receiver = std::function<void (const juce::String&)>;

    /** Answers a control command (pelvanoctl's arguments) on the message thread. */
    using Controller = std::function<controlchannel::Reply (const std::vector<std::string>&)>;

    SingleInstanceChannel();
    ~SingleInstanceChannel();

    enum class Start
    {
        claimed,    ///< this process is the user's panel (or the folder is not private and nothing can be held)
        handedOver, ///< the running panel took the command line
        noAnswer    ///< another start holds the claim but neither listened nor ended in time
    };

    /** Takes the claim, or hands the command line to the panel that holds it. While the holder
        is not listening yet, or is ending, this waits for one or the other, up to the time. */
    Start claimOrHandOver (const juce::String& commandLine, int timeoutMs = 10000);

    /** Sends the command line to a running instance; true if one took it. */
    bool handOver (const juce::String& commandLine) const;

    /** Takes the claim unless it is held already and starts accepting hand-overs, and control
        commands when there is a controller; both are called on the message thread. False when
        another channel holds the claim. */
    bool startListening (Receiver receiver, Controller controller = {});
    void stopListening();

    /** The socket's path: $XDG_RUNTIME_DIR/pelvano/instance.sock, else a private folder in /tmp. */
    static juce::File getSocketFile();

    /** Reads one hand-over from a connected socket: the command line, or nothing when the frame
        is malformed or oversized or has not arrived by the read deadline. */
    static std::optional<juce::String> readFrame (int fd);

    /** The command line of a hand-over whose header has been read. */
    static std::optional<juce::String> readCommandLine (int fd, const char* header, std::int64_t deadline);

    /** Largest command line that is accepted. */
    static constexpr size_t maxMessageBytes = 64 * 1024;

private:
    enum class Claim
    {
        taken,
        heldByAnother,
        impossible
    };

    Claim takeClaim();

    class Listener;
    platform::ScopedFd claim; // outlives the listener, which removes the socket
    std::unique_ptr<Listener> listener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleInstanceChannel)
};

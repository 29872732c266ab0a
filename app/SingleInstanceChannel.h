#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <optional>

/** Lets a second start of the panel by the same user hand its command line to the running one.

    The channel is a Unix socket in the user's private runtime folder. Only peers of the same user
    are accepted, and a message that is malformed, oversized or too slow to arrive is dropped.
*/
class SingleInstanceChannel final
{
public:
    using Receiver = std::function<void (const juce::String&)>;

    SingleInstanceChannel();
    ~SingleInstanceChannel();

    /** Sends the command line to a running instance; true if one took it. */
    bool handOver (const juce::String& commandLine) const;

    /** Starts accepting hand-overs; the receiver is called on the message thread. */
    bool startListening (Receiver receiver);
    void stopListening();

    /** The socket's path: $XDG_RUNTIME_DIR/pelvano/instance.sock, else a private folder in /tmp. */
    static juce::File getSocketFile();

    /** Reads one hand-over from a connected socket: the command line, or nothing when the frame
        is malformed or oversized or has not arrived by the read deadline. */
    static std::optional<juce::String> readFrame (int fd);

    /** Largest command line that is accepted. */
    static constexpr size_t maxMessageBytes = 64 * 1024;

private:
    class Listener;
    std::unique_ptr<Listener> listener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleInstanceChannel)
};

#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

/** What a control command and the running panel say to each other over the panel's instance
    socket. A request is a frame of its own kind beside the command-line hand-over: the magic
    "PLCQ", a 4-byte little-endian length, then a JSON object {"version": 1, "arguments": [...]}.
    The reply is "PLCA", a length, then {"version": 1, "exit": N, "out": "...", "err": "..."}.
    A panel older than these frames drops a request unanswered, which the command takes as
    "this panel takes no commands"; each side refuses a version it does not speak.
*/
namespace controlchannel
{
constexpr int version = 1;
constexpr char requestMagic[4] = { 'P', 'L', 'C', 'Q' };
constexpr char replyMagic[4] = { 'P', 'L', 'C', 'A' };
constexpr std::size_t maxBodyBytes = 64 * 1024;

struct Reply
{
    int exitCode = 1;
    std::string out, err;
};

/** A whole frame: magic, length, body. */
std::string encodeFrame (const char (&magic)[4], const std::string& body);

std::string encodeRequestBody (const std::vector<std::string>& arguments);
std::string encodeReplyBody (const Reply& reply);

/** The arguments of a request body; nothing when it is no request at all. A request of another
    version gives the version instead, to be refused by name. */
struct DecodedRequest
{
    int version = 0;
    std::vector<std::string> arguments;
};
std::optional<DecodedRequest> decodeRequestBody (const std::string& body);
std::optional<Reply> decodeReplyBody (const std::string& body);

/** The reply to a request of a version this panel does not speak. */
Reply refuseVersion (int requestVersion);

/** Reads a frame with this magic whose header has been read already: the body, within the
    deadline; nothing when it is too long, cut short or late. */
std::optional<std::string> readBody (int fd, juce::uint32 length, std::int64_t deadline);

/** Sends a request to the panel at the socket and waits for its reply; nothing when no panel
    took it, or it answered nothing it could understand within the time. */
std::optional<Reply> ask (const std::string& socketPath, const std::vector<std::string>& arguments, int timeoutMs);
} // namespace controlchannel

/*
 * Packs control requests and replies into frames and unpacks them again. ask runs the command's
 * side in order: connect, send one frame, check the reply's header, then read and decode its body.
 * The panel's side has the matching halves, readBody, decodeRequestBody, encodeReplyBody and
 * refuseVersion. Failures come back as an empty optional, whereas a version mismatch comes back as
 * a value that can be reported.
 */
#include "state/ControlChannel.h"

#include "platform/UnixSocket.h"

#include <cstring>

namespace controlchannel
{
namespace
{
constexpr int headerBytes = 8;

juce::var parseObject (const std::string& body)
{
    // The size is checked first, which also keeps the casts to int in range. Text that is not
    // UTF-8 is turned away before JUCE builds a String from it.
    if (body.size() > maxBodyBytes || ! juce::CharPointer_UTF8::isValidString (body.data(), (int) body.size()))
        return {};

    const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (body.data(), (int) body.size()));
    return parsed.isObject() ? parsed : juce::var();
}
} // namespace

std::string encodeFrame (const char (&magic)[4], const std::string& body)
{
    std::string frame (magic, sizeof (magic));
    const auto length = (juce::uint32) body.size();

    // Lowest byte first, whatever the machine's own order: a body of 300 bytes, 0x12c, gives 2c 01
    // 00 00.
    for (int i = 0; i < 4; ++i)
        frame.push_back ((char) ((length >> (8 * i)) & 0xff));

    return frame + body;
}

std::string encodeRequestBody (const std::vector<std::string>& arguments)
{
    juce::Array<juce::var> list;

    for (const auto& argument : arguments)
        list.add (juce::String::fromUTF8 (argument.c_str()));

    // The unique_ptr holds the object until juce::var takes it over and counts its references.
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("version", version);
    object->setProperty ("arguments", list);
    return juce::JSON::toString (juce::var (object.release()), true).toStdString();
}

std::string encodeReplyBody (const Reply& reply)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("version", version);
    object->setProperty ("exit", reply.exitCode);
    object->setProperty ("out", juce::String::fromUTF8 (reply.out.c_str()));
    object->setProperty ("err", juce::String::fromUTF8 (reply.err.c_str()));
    return juce::JSON::toString (juce::var (object.release()), true).toStdString();
}

std::optional<DecodedRequest> decodeRequestBody (const std::string& body)
{
    const auto object = parseObject (body);

    if (! object.isObject() || ! object["version"].isInt())
        return std::nullopt;

    DecodedRequest request;
    request.version = (int) object["version"];

    // Returned before the arguments are looked at, as another version may shape them differently;
    // the caller has to compare the version before using the empty list.
    if (request.version != version)
        return request;

    const auto* list = object["arguments"].getArray();

    if (list == nullptr)
        return std::nullopt;

    for (const auto& argument : *list)
    {
        if (! argument.isString())
            return std::nullopt;

        request.arguments.push_back (argument.toString().toStdString());
    }

    return request;
}

std::optional<Reply> decodeReplyBody (const std::string& body)
{
    const auto object = parseObject (body);

    if (! object.isObject() || ! object["exit"].isInt() || ! object["out"].isString() || ! object["err"].isString())
        return std::nullopt;

    // A missing version reads as 0 and is refused here as well. The mismatch becomes a reply with
    // exit code 1, so that the reason reaches the user.
    if ((int) object["version"] != version)
        return Reply { 1, {}, "pelvanoctl: the running panel speaks control version " + object["version"].toString().toStdString() + ", this pelvanoctl " + std::to_string (version) + ": use the pelvanoctl installed with the panel\n" };

    return Reply { (int) object["exit"], object["out"].toString().toStdString(), object["err"].toString().toStdString() };
}

Reply refuseVersion (int requestVersion)
{
    return { 1, {}, "pelvanoctl: this pelvanoctl speaks control version " + std::to_string (requestVersion) + ", the running panel " + std::to_string (version) + ": use the pelvanoctl installed with the panel\n" };
}

std::optional<std::string> readBody (int fd, juce::uint32 length, std::int64_t deadline)
{
    // The length comes from the other side, so it is held to the limit before memory is set aside
    // for it.
    if (length > maxBodyBytes)
        return std::nullopt;

    std::string body (length, '\0');

    if (! platform::readExactly (fd, body.data(), length, deadline))
        return std::nullopt;

    return body;
}

std::optional<Reply> ask (const std::string& socketPath, const std::vector<std::string>& arguments, int timeoutMs)
{
    const auto connection = platform::connectToSocket (socketPath);

    if (! connection.isValid())
        return std::nullopt;

    const auto frame = encodeFrame (requestMagic, encodeRequestBody (arguments));

    if (! platform::writeAll (connection.get(), frame.data(), frame.size()))
        return std::nullopt;

    // One deadline covers header and body together, counted from when the request has been
    // written.
    const auto deadline = platform::deadlineAfter (timeoutMs);
    char header[headerBytes];

    if (! platform::readExactly (connection.get(), header, sizeof (header), deadline) || std::memcmp (header, replyMagic, sizeof (replyMagic)) != 0)
        return std::nullopt;

    const auto body = readBody (connection.get(), juce::ByteOrder::littleEndianInt (header + sizeof (replyMagic)), deadline);
    return body.has_value() ? decodeReplyBody (*body) : std::nullopt;
}
} // namespace controlchannel

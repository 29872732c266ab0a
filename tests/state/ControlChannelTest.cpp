/*
 * Checks the text bodies that carry a request's arguments one way and an exit code with its output
 * the other. Bodies are encoded and read back, then decoded from hand-written JSON: one of another
 * version still decodes, so that the mismatch can be reported, while a malformed one gives no
 * value.
 */
#include "state/ControlChannel.h"

#include <gtest/gtest.h>

namespace
{
using namespace controlchannel;

TEST (ControlChannel, ARequestAndAReplyReadBackAsSent)
{
    const std::vector<std::string> arguments { "volume", "master", "-6", "\"quoted\" ünïcode" };
    const auto request = decodeRequestBody (encodeRequestBody (arguments));
    ASSERT_TRUE (request.has_value());
    EXPECT_EQ (request->version, version);
    EXPECT_EQ (request->arguments, arguments);

    const auto reply = decodeReplyBody (encodeReplyBody ({ 2, "out\n", "err\n" }));
    ASSERT_TRUE (reply.has_value());
    EXPECT_EQ (reply->exitCode, 2);
    EXPECT_EQ (reply->out, "out\n");
    EXPECT_EQ (reply->err, "err\n");
}

TEST (ControlChannel, AnotherVersionIsRefusedByNameOnEachSide)
{
    const auto request = decodeRequestBody (R"({"version": 2, "arguments": ["status"]})");
    ASSERT_TRUE (request.has_value());
    EXPECT_EQ (request->version, 2);
    // The arguments of another version are not passed on, even though they look well formed here.
    EXPECT_TRUE (request->arguments.empty());
    const auto refusal = refuseVersion (2);
    EXPECT_EQ (refusal.exitCode, 1);
    EXPECT_NE (refusal.err.find ("version 2"), std::string::npos);

    const auto reply = decodeReplyBody (R"({"version": 2, "exit": 0, "out": "", "err": ""})");
    ASSERT_TRUE (reply.has_value());
    // The body said exit 0, but a reply of another version must not count as success.
    EXPECT_EQ (reply->exitCode, 1);
    EXPECT_NE (reply->err.find ("version 2"), std::string::npos);
}

TEST (ControlChannel, BodiesThatAreNoRequestOrReplyAreDropped)
{
    for (const auto* body : { "", "[]", "{}", "not json", R"({"version": 1})", R"({"version": 1, "arguments": [1]})", R"({"version": "1", "arguments": []})", "\xff\xfe" })
        EXPECT_FALSE (decodeRequestBody (body).has_value()) << body;

    for (const auto* body : { "", "{}", R"({"version": 1, "exit": "0", "out": "", "err": ""})", R"({"version": 1, "exit": 0, "out": 3, "err": ""})" })
        EXPECT_FALSE (decodeReplyBody (body).has_value()) << body;
}
} // namespace

/*
 * Checks the bookkeeping that lets several clients answer one power request: a request is opened,
 * each client registered at that time allows it or goes away, and only then does the callback get
 * its id. The fixture's callback appends the id to a list, so both the moment and the order can be
 * checked.
 */
#include "platform/ForwardedAllowances.h"

#include <gtest/gtest.h>

namespace
{
/** A machine's own power clients, and what it passes on to whoever sent the power message. */
class ForwardedAllowances : public ::testing::Test
{
protected:
    // Declared before the allowances, whose callback writes to it, so that it is destroyed after
    // them.
    std::vector<std::intptr_t> passedOn;
    platform::ForwardedAllowances allowances { [this] (std::intptr_t requestId)
                                               { passedOn.push_back (requestId); } };
};

TEST_F (ForwardedAllowances, PassARequestOnOnceEveryClientOfItsMomentHasAllowedIt)
{
    const auto first = allowances.addClient();
    const auto second = allowances.addClient();
    allowances.open (7);
    const auto late = allowances.addClient();

    allowances.allow (first, 7);
    allowances.allow (first, 7);
    EXPECT_TRUE (passedOn.empty()) << "one client's allowance, given twice, passed the request on";

    allowances.allow (second, 7);
    EXPECT_EQ (passedOn, std::vector<std::intptr_t> { 7 }) << "a client registered after the message was waited for";

    allowances.allow (late, 7);
    EXPECT_EQ (passedOn.size(), 1u);
}

TEST_F (ForwardedAllowances, PassARequestOnAtOnceWhenThereIsNoClient)
{
    const auto gone = allowances.addClient();
    allowances.removeClient (gone);

    allowances.open (3);

    EXPECT_EQ (passedOn, std::vector<std::intptr_t> { 3 });
}

TEST_F (ForwardedAllowances, CountAClientThatGoesAwayAsAllowing)
{
    const auto staying = allowances.addClient();
    const auto leaving = allowances.addClient();
    allowances.open (1);
    allowances.open (2);
    allowances.allow (staying, 1);

    // Request 1 was waiting for this client alone and goes out now. Request 2 still waits for the
    // one that stays.
    allowances.removeClient (leaving);

    EXPECT_EQ (passedOn, std::vector<std::intptr_t> { 1 });
    allowances.allow (staying, 2);
    // The extra parentheses keep the comma between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ (passedOn, (std::vector<std::intptr_t> { 1, 2 }));
}

TEST_F (ForwardedAllowances, NeverPassOnARequestTheyWereToldToForget)
{
    const auto client = allowances.addClient();
    allowances.open (5);

    allowances.forgetRequests();
    allowances.allow (client, 5);
    allowances.removeClient (client);

    EXPECT_TRUE (passedOn.empty());
}
} // namespace

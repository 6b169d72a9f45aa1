#include "osc/rate_limits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/manual_scheduler.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using test_support::ManualScheduler;

TEST(LogRateLimit, OneLineOfEachKindPerInterval) {
    ManualScheduler clock;
    LogRateLimit limit(clock, 60s);
    EXPECT_TRUE(limit.admit("malformed"));
    EXPECT_TRUE(limit.admit("not allowed 10.0.0.9"));
    EXPECT_FALSE(limit.admit("malformed"));
    clock.advance(59s);
    EXPECT_FALSE(limit.admit("malformed"));
    EXPECT_TRUE(limit.admit("not allowed 10.0.0.10"));
    clock.advance(1s);
    EXPECT_TRUE(limit.admit("malformed"));
    EXPECT_TRUE(limit.admit("not allowed 10.0.0.9"));
    EXPECT_FALSE(limit.admit("not allowed 10.0.0.10"));
}

TEST(LogRateLimit, KindsWithoutEndAreBoundedAndLoggedAgainOnceOldOnesExpire) {
    ManualScheduler clock;
    LogRateLimit limit(clock, 60s);
    int admitted = 0;
    for (int sender = 0; sender < 5000; ++sender) {
        admitted += limit.admit("not allowed " + std::to_string(sender)) ? 1 : 0;
    }
    EXPECT_EQ(admitted, 1024);
    clock.advance(60s);
    // Sender 4999 was among the 3976 refused for lack of room, so admitting it shows that the
    // expired kinds gave up their places.
    EXPECT_TRUE(limit.admit("not allowed 4999"));
}

// Counted from the last of its kind seen, a run of one kind, each within the interval of the
// one before, is one line however long it lasts.
TEST(LogRateLimit, ARunOfOneKindIsOneLineWhenCountedFromTheLastSeen) {
    ManualScheduler clock;
    LogRateLimit limit(clock, 1s, LogRateLimit::From::LastSeen);
    EXPECT_TRUE(limit.admit("forwarded"));
    for (int second = 0; second < 5; ++second) {
        clock.advance(900ms);
        EXPECT_FALSE(limit.admit("forwarded")) << second;
    }
    clock.advance(1s);
    EXPECT_TRUE(limit.admit("forwarded"));
}

// Each sender has a budget of its own, counted afresh each second from its first message.
TEST(MessageBudget, CountsEachSendersSecondsAfresh) {
    ManualScheduler clock;
    MessageBudget budget(clock, 3);
    for (int message = 0; message < 3; ++message) {
        EXPECT_TRUE(budget.take("127.0.0.1:5000"));
    }
    EXPECT_FALSE(budget.take("127.0.0.1:5000"));
    EXPECT_TRUE(budget.take("127.0.0.1:5001")) << "another sender has its own budget";
    clock.advance(999ms);
    EXPECT_FALSE(budget.take("127.0.0.1:5000"));
    clock.advance(1ms);
    EXPECT_TRUE(budget.take("127.0.0.1:5000"));
}

// Senders without end (a flood from ever new ports) are bounded: while every remembered one is
// still sending, the new ones share one budget; once they go quiet, new senders have their own.
TEST(MessageBudget, SendersWithoutEndAreBounded) {
    ManualScheduler clock;
    MessageBudget budget(clock, 1);
    for (std::size_t sender = 0; sender < MessageBudget::kMostSenders; ++sender) {
        ASSERT_TRUE(budget.take("10.0.0.1:" + std::to_string(sender)));
    }
    EXPECT_TRUE(budget.take("10.0.0.2:1"));
    EXPECT_FALSE(budget.take("10.0.0.2:2")) << "the new senders share one budget";
    clock.advance(1s);
    EXPECT_TRUE(budget.take("10.0.0.2:3"));
    EXPECT_TRUE(budget.take("10.0.0.2:4"));
}

}  // namespace
}  // namespace orvanta

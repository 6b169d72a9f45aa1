/*
 * Runs callbacks on a live event loop and compares the names they append to one shared list. Each
 * fixture test sets its callbacks, turns the loop until the list is long enough, then matches the
 * whole list, so a stray or misplaced run fails it. Handles stay in named locals because a
 * temporary would be dropped, cancelling its callback, before the loop turns.
 */
#include "platform/qt_scheduler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/event_loop.h"

namespace orvanta {
namespace {

using std::chrono::milliseconds;
using ::testing::ElementsAre;

// One timer serves every callback: these check the order they run in and what a dropped
// handle does, never how long anything took.
class QtSchedulerTest : public ::testing::Test {
protected:
    std::function<void()> note(const std::string& name) {
        return [this, name] { ran_.push_back(name); };
    }
    bool runUntilRan(std::size_t count) {
        return test_support::RunEventsUntil([&] { return ran_.size() >= count; });
    }

    platform::QtScheduler scheduler_;
    std::vector<std::string> ran_;
};

TEST_F(QtSchedulerTest, CallbacksRunInTheOrderTheyFallDueAndTiesInTheOrderTheyWereSet) {
    const TimerHandle late = scheduler_.callAfter(milliseconds(3), note("late"));
    const TimerHandle first = scheduler_.callAfter(milliseconds(0), note("first"));
    const TimerHandle second = scheduler_.callAfter(milliseconds(0), note("second"));
    const TimerHandle middle = scheduler_.callAfter(milliseconds(1), note("middle"));
    ASSERT_TRUE(runUntilRan(4));
    EXPECT_THAT(ran_, ElementsAre("first", "second", "middle", "late"));
}

TEST_F(QtSchedulerTest, ACallbackSetForSoonerThanTheTimerWaitsForRunsFirst) {
    // Set first, so the scheduler is already waiting a minute when the 0 ms callback arrives and
    // has to wake earlier.
    const TimerHandle later = scheduler_.callAfter(std::chrono::minutes(1), note("later"));
    const TimerHandle sooner = scheduler_.callAfter(milliseconds(0), note("sooner"));
    ASSERT_TRUE(runUntilRan(1));
    EXPECT_THAT(ran_, ElementsAre("sooner"));
}

TEST_F(QtSchedulerTest, ADroppedHandleCancelsOnlyItsOwnCallback) {
    TimerHandle dropped = scheduler_.callAfter(milliseconds(0), note("dropped"));
    // Due 1 ms after the dropped one: had the cancel failed, "dropped" would come first and break
    // the match.
    const TimerHandle kept = scheduler_.callAfter(milliseconds(1), note("kept"));
    dropped.cancel();
    ASSERT_TRUE(runUntilRan(1));
    EXPECT_THAT(ran_, ElementsAre("kept"));
}

TEST_F(QtSchedulerTest, ACallbackMayDropItsOwnHandleAndSetTheNextOne) {
    TimerHandle handle;
    handle = scheduler_.callAfter(milliseconds(0), [&] {
        ran_.push_back("once");
        // Assigning here replaces the handle of the callback still running, whose captures are
        // used until it returns.
        handle = scheduler_.callAfter(milliseconds(0), note("again"));
    });
    ASSERT_TRUE(runUntilRan(2));
    EXPECT_THAT(ran_, ElementsAre("once", "again"));
}

TEST(QtScheduler, AHandleMayOutliveItsScheduler) {
    auto scheduler = std::make_unique<platform::QtScheduler>();
    // The loop is never turned here; what counts is that cancel() works once the scheduler is
    // destroyed.
    TimerHandle handle = scheduler->callAfter(milliseconds(0), [] { FAIL() << "ran"; });
    scheduler.reset();
    handle.cancel();
    EXPECT_FALSE(handle.armed());
}

}  // namespace
}  // namespace orvanta

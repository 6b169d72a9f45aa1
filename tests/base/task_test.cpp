// The coroutine library's promises: a task ends where it waits, a value with nobody waiting goes
// nowhere, and a scope may be cancelled from inside one of its own tasks without destroying the
// frame that is executing.

#include "base/task.h"

#include <gtest/gtest.h>

#include <coroutine>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/completion.h"
#include "base/coroutine_frames.h"
#include "base/task_scope.h"

namespace orvanta {
namespace {

// A Task may co_await what its promise's await_transform takes, which is what the compiler asks
// of every co_await in a Task: another Task, or a Completion the frame names. Any other awaitable
// would leave the record of the executing frames wrong (a frame suspended without popping itself
// stays "executing", and operations ended later are never destroyed), so it does not compile.
template <typename Awaited>
concept TaskMayAwait = requires(Task<>::promise_type& promise, Awaited&& awaited) {
    promise.await_transform(std::forward<Awaited>(awaited));
};
static_assert(TaskMayAwait<Task<int>>);
static_assert(TaskMayAwait<Task<>&>);
static_assert(TaskMayAwait<Completion<int>&>);
static_assert(!TaskMayAwait<Completion<int>>, "a temporary Completion has nobody to resolve it");
static_assert(!TaskMayAwait<std::suspend_always>);
static_assert(!TaskMayAwait<std::suspend_never>);

// Records what a coroutine got to do, and when its frame went.
struct Trail {
    // The order matters as much as the content: the tests compare the whole list, so a frame that
    // goes too early or too late shows up.
    std::vector<std::string> steps;
    void note(std::string step) { steps.push_back(std::move(step)); }
};

// Lives as a local inside a coroutine, so its destructor runs both when the body finishes and when
// the frame is destroyed at a wait. The trail is held by reference and must outlive the coroutine.
class FrameGone {
public:
    FrameGone(Trail& trail, std::string name) : trail_(trail), name_(std::move(name)) {}
    // A copy would note the same frame as gone a second time.
    FrameGone(const FrameGone&) = delete;
    FrameGone& operator=(const FrameGone&) = delete;
    ~FrameGone() { trail_.note(name_ + " gone"); }

private:
    Trail& trail_;
    std::string name_;
};

Task<int> WaitFor(Completion<int>* value, Trail* trail, std::string name) {
    const FrameGone gone(*trail, name);
    const int got = co_await *value;
    trail->note(name + " got " + std::to_string(got));
    co_return got;
}

// Wraps a task with a result as a Task<void> for a scope to take over. The parameter moves into
// this frame, so the inner task lives and dies with it.
Task<void> Discard(Task<int> task) {
    co_await task;
}

Task<void> AddTwo(Completion<int>* first, Completion<int>* second, Trail* trail) {
    const FrameGone gone(*trail, "sum");
    const int a = co_await WaitFor(first, trail, "first");
    const int b = co_await WaitFor(second, trail, "second");
    trail->note("sum " + std::to_string(a + b));
}

TEST(Task, RunsAtOnceToItsFirstWaitAndOnWhenTheValueComes) {
    Trail trail;
    Completion<int> first;
    Completion<int> second;
    const Task<void> sum = AddTwo(&first, &second, &trail);
    EXPECT_FALSE(sum.done());
    first.resolver()(2);
    second.resolver()(3);
    EXPECT_TRUE(sum.done());
    EXPECT_EQ(trail.steps, (std::vector<std::string>{"first got 2", "first gone", "second got 3",
                                                     "second gone", "sum 5", "sum gone"}));
}

TEST(Task, DestroyedWhereItWaitsItEndsThereAndALaterValueResumesNothing) {
    Trail trail;
    Completion<int> first;
    Completion<int> second;
    Task<void> sum = AddTwo(&first, &second, &trail);
    sum = Task<void>();
    EXPECT_EQ(trail.steps, (std::vector<std::string>{"first gone", "sum gone"}));
    first.resolver()(2);
    EXPECT_EQ(trail.steps.size(), 2u);
}

TEST(Task, AValueGivenAfterItsWaiterIsGoneIsKeptByNobody) {
    Trail trail;
    auto value = std::make_unique<Completion<int>>();
    const Completion<int>::Resolver give = value->resolver();
    Task<int> waiting = WaitFor(value.get(), &trail, "waiter");
    waiting = Task<int>();
    value.reset();
    give(7);
    give(8);
    EXPECT_TRUE(give.resolved());
    EXPECT_EQ(trail.steps, (std::vector<std::string>{"waiter gone"}));
}

Task<void> AwaitEmpty(std::optional<int>* number, bool* voidDone) {
    co_await Task<void>();
    *voidDone = true;
    *number = co_await Task<int>();
}

TEST(Task, AnEmptyTaskIsDoneAtOnce) {
    std::optional<int> number;
    bool voidDone = false;
    const Task<void> task = AwaitEmpty(&number, &voidDone);
    EXPECT_TRUE(task.done());
    EXPECT_TRUE(voidDone);
    EXPECT_EQ(number, 0);
}

// A task that, once its value comes, runs `inside` (which may cancel the scope the task is in),
// then waits again.
Task<void> ActThenWait(Completion<int>* value, Completion<int>* next, std::function<void()> inside,
                       Trail* trail, std::string name) {
    const FrameGone gone(*trail, name);
    co_await *value;
    inside();
    trail->note(name + " went on after cancelling");
    co_await *next;
    trail->note(name + " resumed after being cancelled");
}

TEST(TaskScope, CancelledFromInsideOneOfItsTasksEndsThatTaskAtItsNextWaitAndTheOthersAtOnce) {
    Trail trail;
    TaskScope scope;
    Completion<int> value;
    Completion<int> next;
    Completion<int> otherValue;
    scope.Spawn(ActThenWait(
        &value, &next, [&] { scope.CancelAll(); }, &trail, "canceller"));
    scope.Spawn(Discard(WaitFor(&otherValue, &trail, "other")));
    ASSERT_EQ(scope.size(), 2u);

    value.resolver()(1);

    EXPECT_TRUE(scope.empty());
    EXPECT_EQ(trail.steps,
              (std::vector<std::string>{"other gone", "canceller went on after cancelling",
                                        "canceller gone"}));
    EXPECT_EQ(coroutine_frames::TreesWaitingToBeDestroyed(), 0u);
    next.resolver()(2);
    otherValue.resolver()(3);
    EXPECT_EQ(trail.steps.size(), 3u);
}

// Two waits started side by side: the second may cancel the whole operation while its parent
// still awaits the first, and the frames go only once nothing of them executes.
Task<void> SideBySide(Completion<int>* a, Completion<int>* b, Completion<int>* never,
                      std::function<void()> onB, Trail* trail) {
    const FrameGone gone(*trail, "both");
    Task<int> left = WaitFor(a, trail, "left");
    Task<void> right = ActThenWait(b, never, onB, trail, "right");
    co_await left;
    co_await right;
    trail->note("both done");
}

TEST(TaskScope, CancelledByATaskRunningBesideTheAwaitedOneDestroysNothingThatExecutes) {
    Trail trail;
    TaskScope scope;
    Completion<int> a;
    Completion<int> b;
    Completion<int> never;
    scope.Spawn(SideBySide(
        &a, &b, &never, [&] { scope.CancelAll(); }, &trail));
    b.resolver()(1);
    EXPECT_TRUE(scope.empty());
    EXPECT_EQ(coroutine_frames::TreesWaitingToBeDestroyed(), 0u);
    EXPECT_EQ(trail.steps, (std::vector<std::string>{"right went on after cancelling", "right gone",
                                                     "left gone", "both gone"}));
    a.resolver()(4);
    never.resolver()(5);
    EXPECT_EQ(trail.steps.size(), 4u);
}

Task<void> StartsAndHandsOver(TaskScope* helpers, Completion<int>* helperValue,
                              Completion<int>* ownValue, Trail* trail) {
    helpers->Spawn(Discard(WaitFor(helperValue, trail, "helper")));
    co_await *ownValue;
}

TEST(TaskScope, ATaskItTookOverOutlivesTheOperationThatStartedIt) {
    Trail trail;
    TaskScope helpers;
    Completion<int> helperValue;
    Completion<int> ownValue;
    Task<void> starter = StartsAndHandsOver(&helpers, &helperValue, &ownValue, &trail);
    starter = Task<void>();
    helperValue.resolver()(5);
    EXPECT_EQ(trail.steps, (std::vector<std::string>{"helper got 5", "helper gone"}));
    EXPECT_TRUE(helpers.empty());
}

}  // namespace
}  // namespace orvanta

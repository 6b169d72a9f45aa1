#pragma once

#include <chrono>
#include <optional>
#include <utility>

#include "base/task.h"
#include "tests/support/event_loop.h"

namespace orvanta::test_support {

namespace task_result_detail {
template <typename T>
Task<void> StoreInto(Task<T> task, std::optional<T>* out) {
    out->emplace(co_await std::move(task));
}
}  // namespace task_result_detail

// The result of a task that ends without waiting (the fakes answer at once); nothing when it
// would have to wait.
template <typename T>
std::optional<T> ResultNow(Task<T> task) {
    std::optional<T> out;
    const Task<void> holder = task_result_detail::StoreInto(std::move(task), &out);
    return out;
}

// The result of a task that waits on real sockets: Qt's events are delivered until it ends, or
// nothing once `bound` has passed.
template <typename T>
std::optional<T> ResultAfterEvents(Task<T> task,
                                   std::chrono::milliseconds bound = kEventLoopBound) {
    std::optional<T> out;
    const Task<void> holder = task_result_detail::StoreInto(std::move(task), &out);
    RunEventsUntil([&] { return out.has_value(); }, bound);
    return out;
}

}  // namespace orvanta::test_support

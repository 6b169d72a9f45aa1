#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "base/coroutine_frames.h"

// The console's operations are coroutines: an operation reads as straight-line code and
// `co_await`s each exchange with a unit, while the window's thread goes on with everything else.
//
// A Task starts running as soon as it is called and runs until its first wait. The Task object
// owns the coroutine: destroying it ends the coroutine where it waits, running the destructors of
// its locals and of the tasks it awaits. That is how a stop ends every operation at once: it
// destroys them (see TaskScope), and nothing they would have sent afterwards ever goes out.
//
// Destroying a Task is safe wherever it happens, even from inside the very operation it owns (a
// stop pressed by a step of the operation, a link lost inside a write of it): the operation is
// then never resumed again and its frames are destroyed once none of them executes any more
// (coroutine_frames.h). Every wait of a Task is on a Completion or on another Task: the promise
// takes no other awaitable (await_transform), since only these two keep the record of the frames
// executing that the ending of operations rests on.
namespace orvanta {

template <typename T = void>
class Task;
template <typename T>
class Completion;

namespace task_detail {

class PromiseBase {
public:
    PromiseBase() : node_(coroutine_frames::NewNode()) {}

    // The frame runs at once, up to its first wait; from here it counts as executing.
    struct InitialAwaiter {
        PromiseBase& promise;
        bool await_ready() const noexcept { return true; }
        void await_suspend(std::coroutine_handle<>) const noexcept {}
        void await_resume() const { coroutine_frames::Push(promise.node_); }
    };
    InitialAwaiter initial_suspend() noexcept { return {*this}; }

    // The frame stays until its Task lets go of it; whoever awaits the result resumes here,
    // unless that operation was ended meanwhile.
    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <typename Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> handle) noexcept {
            coroutine_frames::Pop();
            PromiseBase& promise = handle.promise();
            if (promise.continuation_) {
                if (promise.continuationNode_ &&
                    coroutine_frames::IsEnded(*promise.continuationNode_)) {
                    return std::noop_coroutine();
                }
                return promise.continuation_;
            }
            if (promise.onFinished_) {
                // May destroy this very frame: it is suspended for good, so that is allowed.
                std::exchange(promise.onFinished_, {})();
            }
            return std::noop_coroutine();
        }
        void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() const noexcept { return {}; }

    // No exception crosses the console's own code.
    void unhandled_exception() const noexcept { std::terminate(); }

    // What a Task may co_await: another Task, or a Completion it names (not a temporary one,
    // which nobody could resolve). Anything else fails to compile.
    template <typename T>
    typename Task<T>::Awaiter await_transform(Task<T>& task) const {
        return typename Task<T>::Awaiter(task);
    }
    template <typename T>
    typename Task<T>::Awaiter await_transform(Task<T>&& task) const {
        return typename Task<T>::Awaiter(task);
    }
    template <typename T>
    typename Completion<T>::Awaiter await_transform(Completion<T>& completion) const {
        return completion.operator co_await();
    }

    void setContinuation(std::coroutine_handle<> continuation,
                         std::shared_ptr<coroutine_frames::FrameNode> continuationNode) {
        continuation_ = continuation;
        continuationNode_ = std::move(continuationNode);
    }
    void setOnFinished(std::function<void()> onFinished) { onFinished_ = std::move(onFinished); }
    coroutine_frames::FrameNode& node() { return *node_; }

private:
    std::shared_ptr<coroutine_frames::FrameNode> node_;
    std::coroutine_handle<> continuation_;
    std::shared_ptr<coroutine_frames::FrameNode> continuationNode_;
    std::function<void()> onFinished_;
};

template <typename T>
class Promise : public PromiseBase {
public:
    Task<T> get_return_object();
    template <typename U>
    void return_value(U&& value) {
        value_.emplace(std::forward<U>(value));
    }
    T take() { return std::move(*value_); }

private:
    std::optional<T> value_;
};

template <>
class Promise<void> : public PromiseBase {
public:
    Task<void> get_return_object();
    void return_void() const noexcept {}
    void take() const noexcept {}
};

}  // namespace task_detail

template <typename T>
class [[nodiscard]] Task {
public:
    using promise_type = task_detail::Promise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle handle) : handle_(handle) {}
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    bool done() const { return !handle_ || handle_.done(); }
    // Told once when the coroutine has finished and nobody awaits it; it may destroy this Task.
    void setOnFinished(std::function<void()> onFinished) {
        handle_.promise().setOnFinished(std::move(onFinished));
    }
    // The operation stands on its own from now on: ending the one that started it no longer
    // ends it (a TaskScope takes it over).
    void detachFromStarter() {
        if (handle_) {
            handle_.promise().node().parent.reset();
        }
    }

    // What `co_await task` waits on: the awaiting frame's operation takes the task over, wherever
    // it was started. An empty Task (default-constructed or moved from) is done: awaiting it gives
    // T{}.
    class Awaiter {
    public:
        explicit Awaiter(Task& task) : task_(task) {}
        bool await_ready() const noexcept { return task_.done(); }
        void await_suspend(std::coroutine_handle<> awaiting) {
            awaitingNode_ = coroutine_frames::Current();
            task_.handle_.promise().node().parent = awaitingNode_;
            task_.handle_.promise().setContinuation(awaiting, awaitingNode_);
            coroutine_frames::Pop();
        }
        T await_resume() {
            if (awaitingNode_) {
                coroutine_frames::Push(std::exchange(awaitingNode_, {}));
            }
            if constexpr (std::is_void_v<T>) {
                if (task_.handle_) {
                    task_.handle_.promise().take();
                }
            } else {
                return task_.handle_ ? task_.handle_.promise().take() : T{};
            }
        }

    private:
        Task& task_;
        // The frame awaiting the task while it waits; nothing otherwise.
        std::shared_ptr<coroutine_frames::FrameNode> awaitingNode_;
    };

private:
    void reset() {
        if (handle_) {
            const Handle handle = std::exchange(handle_, {});
            coroutine_frames::EndTree(handle, handle.promise().node());
            if (!coroutine_frames::Current()) {
                coroutine_frames::DestroyEndedTrees();
            }
        }
    }

    Handle handle_;
};

namespace task_detail {

template <typename T>
Task<T> Promise<T>::get_return_object() {
    return Task<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}

inline Task<void> Promise<void>::get_return_object() {
    return Task<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}

}  // namespace task_detail

}  // namespace orvanta

#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

// The console's operations are coroutines: an operation reads as straight-line code and
// `co_await`s each exchange with a unit, while the window's thread goes on with everything else.
//
// A Task starts running as soon as it is called and runs until its first wait. The Task object
// owns the coroutine: destroying it ends the coroutine where it waits, running the destructors of
// its locals and of the tasks it awaits. That is how a stop ends every operation at once: it
// destroys them (see TaskScope), and nothing they would have sent afterwards ever goes out.
namespace orvanta {

template <typename T = void>
class Task;

namespace task_detail {

class PromiseBase {
public:
    std::suspend_never initial_suspend() const noexcept { return {}; }

    // The frame stays until its Task lets go of it; whoever awaits the result resumes here.
    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <typename Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> handle) noexcept {
            PromiseBase& promise = handle.promise();
            if (promise.continuation_) {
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

    void setContinuation(std::coroutine_handle<> continuation) { continuation_ = continuation; }
    void setOnFinished(std::function<void()> onFinished) { onFinished_ = std::move(onFinished); }

private:
    std::coroutine_handle<> continuation_;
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

    bool await_ready() const noexcept { return done(); }
    void await_suspend(std::coroutine_handle<> awaiting) {
        handle_.promise().setContinuation(awaiting);
    }
    T await_resume() { return handle_.promise().take(); }

private:
    void reset() {
        if (handle_) {
            std::exchange(handle_, {}).destroy();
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

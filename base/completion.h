#pragma once

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

#include "base/coroutine_frames.h"

namespace orvanta {

// A value that arrives later, from a callback, and that a coroutine co_awaits. The first value
// given wins; later ones are ignored, so a reply and the expiry of its bound may both try.
// The waiting coroutine may be destroyed while it waits (a stop cancels it), or its operation
// ended: the value then simply has nobody to go to.
template <typename T>
class Completion {
    struct State {
        std::optional<T> value;
        std::coroutine_handle<> waiter;
        std::shared_ptr<coroutine_frames::FrameNode> waiterNode;
    };

public:
    // The giving side; copies share the one value.
    class Resolver {
    public:
        explicit Resolver(std::shared_ptr<State> state) : state_(std::move(state)) {}
        // Gives the value unless one was given before; resumes the waiting coroutine unless its
        // operation was ended.
        void operator()(T value) const {
            if (state_->value) {
                return;
            }
            state_->value.emplace(std::move(value));
            const std::coroutine_handle<> waiter = std::exchange(state_->waiter, {});
            const std::shared_ptr<coroutine_frames::FrameNode> node =
                std::exchange(state_->waiterNode, {});
            if (waiter && (!node || !coroutine_frames::IsEnded(*node))) {
                waiter.resume();
            }
            if (!coroutine_frames::Current()) {
                coroutine_frames::DestroyEndedTrees();
            }
        }
        bool resolved() const { return state_->value.has_value(); }

    private:
        std::shared_ptr<State> state_;
    };

    Completion() : state_(std::make_shared<State>()) {}
    Completion(Completion&& other) noexcept = default;
    Completion& operator=(Completion&&) = delete;
    Completion(const Completion&) = delete;
    ~Completion() {
        if (state_) {
            state_->waiter = {};
            state_->waiterNode.reset();
        }
    }

    Resolver resolver() const { return Resolver(state_); }
    bool resolved() const { return state_->value.has_value(); }

    // What `co_await completion` waits on; the completion itself must outlive the wait.
    class Awaiter {
    public:
        explicit Awaiter(State& state) : state_(state) {}
        bool await_ready() const noexcept { return state_.value.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) {
            state_.waiter = waiter;
            state_.waiterNode = waitingNode_ = coroutine_frames::Current();
            coroutine_frames::Pop();
        }
        T await_resume() {
            if (waitingNode_) {
                coroutine_frames::Push(std::exchange(waitingNode_, {}));
            }
            return std::move(*state_.value);
        }

    private:
        State& state_;
        std::shared_ptr<coroutine_frames::FrameNode> waitingNode_;
    };
    Awaiter operator co_await() & { return Awaiter(*state_); }

private:
    std::shared_ptr<State> state_;
};

}  // namespace orvanta

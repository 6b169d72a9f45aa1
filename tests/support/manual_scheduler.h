#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "base/scheduler.h"

namespace orvanta::test_support {

// A clock that stands still until the test moves it: the bounds and pauses of the console fire
// inside advance(), in time order, never by themselves.
class ManualScheduler final : public Scheduler {
public:
    ManualScheduler() : state_(std::make_shared<State>()) {}

    Clock::time_point now() const override { return state_->now; }
    TimerHandle callAfter(std::chrono::milliseconds delay, std::function<void()> fire) override {
        const std::uint64_t id = state_->nextId++;
        state_->due.emplace(Key{state_->now + delay, id}, std::move(fire));
        return TimerHandle([weak = std::weak_ptr<State>(state_), id] {
            if (auto state = weak.lock()) {
                std::erase_if(state->due, [id](const auto& entry) { return entry.first.id == id; });
            }
        });
    }

    // Moves the clock on by `step`, running every callback that falls due on the way.
    void advance(std::chrono::milliseconds step) {
        const Clock::time_point target = state_->now + step;
        while (!state_->due.empty() && state_->due.begin()->first.at <= target) {
            auto next = state_->due.begin();
            state_->now = next->first.at;
            std::function<void()> fire = std::move(next->second);
            state_->due.erase(next);
            fire();
        }
        state_->now = target;
    }
    std::size_t pending() const { return state_->due.size(); }

private:
    struct Key {
        Clock::time_point at;
        std::uint64_t id;
        bool operator<(const Key& other) const {
            return at != other.at ? at < other.at : id < other.id;
        }
    };
    struct State {
        Clock::time_point now{};
        std::uint64_t nextId = 1;
        std::map<Key, std::function<void()>> due;
    };
    std::shared_ptr<State> state_;
};

}  // namespace orvanta::test_support

#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace orvanta {

// Tells each event to every listener, in the order they began listening. A listener hears until
// its subscription goes, so one that dies before the broadcast never hears from it.
template <typename Event>
class Broadcast {
public:
    using Listener = std::function<void(const Event&)>;

    class Subscription {
    public:
        Subscription() = default;
        Subscription(Broadcast& broadcast, std::uint64_t id) : broadcast_(&broadcast), id_(id) {}
        Subscription(Subscription&& other) noexcept
            : broadcast_(std::exchange(other.broadcast_, nullptr)), id_(other.id_) {}
        Subscription& operator=(Subscription&& other) noexcept {
            if (this != &other) {
                reset();
                broadcast_ = std::exchange(other.broadcast_, nullptr);
                id_ = other.id_;
            }
            return *this;
        }
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { reset(); }

        void reset() {
            if (broadcast_) {
                std::exchange(broadcast_, nullptr)->listeners_.erase(id_);
            }
        }

    private:
        Broadcast* broadcast_ = nullptr;
        std::uint64_t id_ = 0;
    };

    Broadcast() = default;
    Broadcast(const Broadcast&) = delete;
    Broadcast& operator=(const Broadcast&) = delete;

    [[nodiscard]] Subscription listen(Listener listener) {
        const std::uint64_t id = nextId_++;
        listeners_.emplace(id, std::move(listener));
        return Subscription(*this, id);
    }

    void tell(const Event& event) const {
        // Copied first: a listener may stop listening, or another start, while it is told.
        const std::map<std::uint64_t, Listener> listeners = listeners_;
        for (const auto& [id, listener] : listeners) {
            listener(event);
        }
    }

private:
    std::map<std::uint64_t, Listener> listeners_;
    std::uint64_t nextId_ = 1;
};

}  // namespace orvanta

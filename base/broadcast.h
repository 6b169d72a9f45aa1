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

    // Tells those listening when the tell began that are still listening when their turn comes:
    // a listener may end its own or another's subscription, or start one, while it is told.
    void tell(const Event& event) const {
        const std::uint64_t firstLater = nextId_;
        for (auto it = listeners_.begin(); it != listeners_.end() && it->first < firstLater;) {
            const std::uint64_t id = it->first;
            const Listener listener = it->second;
            listener(event);
            it = listeners_.upper_bound(id);
        }
    }

private:
    std::map<std::uint64_t, Listener> listeners_;
    std::uint64_t nextId_ = 1;
};

}  // namespace orvanta

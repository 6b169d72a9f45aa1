#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/scheduler.h"
#include "osc/osc_settings.h"
#include "osc/remote_console.h"

namespace orvanta {

// What a subscriber is sent of one unit after a poll: its run state when that changed, its
// frame when that changed.
struct OscUnitChange {
    OscEndpoint subscriber;
    RemoteUnitReport report;
    bool state = false;
    bool frame = false;
};

// The surfaces that follow the units (/orvanta/subscribe), each for a lease it renews, and what
// each was last sent.
class OscSubscriptions {
public:
    using Clock = Scheduler::Clock;

    static constexpr std::size_t kMostSubscribers = 8;
    // A subscription lapses this long after it was made or last renewed.
    static constexpr std::chrono::seconds kLease{30};

    explicit OscSubscriptions(const Scheduler& clock) : clock_(clock) {}

    enum class Added { New, Renewed, Full };
    Added add(const OscEndpoint& subscriber);
    // False when `subscriber` was not subscribed.
    bool remove(const OscEndpoint& subscriber);
    // The subscribers whose lease ran out, taken out.
    std::vector<OscEndpoint> lapse();
    std::vector<OscEndpoint> subscribers() const;
    struct Lease {
        OscEndpoint subscriber;
        Clock::duration left;
    };
    std::vector<Lease> leases() const;

    // A subscription asked for by an address not confirmed yet, kept until it is.
    void ask(const OscEndpoint& subscriber);
    // Whether `subscriber` had asked; it is forgotten.
    bool takeAsked(const OscEndpoint& subscriber);

    // What each subscriber has not been sent yet of the connected units' `reports`, taken as
    // sent. A unit missing from `reports` is forgotten, so it is sent whole when it is back.
    std::vector<OscUnitChange> changes(const std::vector<RemoteUnitReport>& reports);

private:
    struct Sent {
        std::optional<std::pair<std::string, int>> state;
        std::optional<float> frame;
    };
    struct Subscriber {
        OscEndpoint endpoint;
        Clock::time_point until;
        std::map<int, Sent> sent;  // by unit
    };

    const Scheduler& clock_;
    std::vector<Subscriber> subscribers_;
    std::deque<OscEndpoint> asked_;
};

}  // namespace orvanta

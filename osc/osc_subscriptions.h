#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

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

// The surfaces that follow the units (/orvanta/subscribe), and what each was last sent.
class OscSubscriptions {
public:
    static constexpr std::size_t kMostSubscribers = 8;

    enum class Added { New, Already, Full };
    Added add(const OscEndpoint& subscriber);
    // False when `subscriber` was not subscribed.
    bool remove(const OscEndpoint& subscriber);
    std::vector<OscEndpoint> subscribers() const;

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
        std::map<int, Sent> sent;  // by unit
    };

    std::vector<Subscriber> subscribers_;
};

}  // namespace orvanta

/*
 * Holds the list of subscribed endpoints and works out, poll by poll, which units' state or frame
 * differs from what each endpoint was last given. Every subscriber has its own record, so a late
 * one still gets everything. Working out the changes also replaces the records, so the caller must
 * send what it is handed: it is not offered again.
 */
#include "osc/osc_subscriptions.h"

#include <algorithm>
#include <utility>

namespace orvanta {

OscSubscriptions::Added OscSubscriptions::add(const OscEndpoint& subscriber) {
    if (std::ranges::any_of(
            subscribers_, [&](const Subscriber& known) { return known.endpoint == subscriber; })) {
        return Added::Already;
    }
    // Checked after the duplicate test, so a known endpoint gets Already even when the list is
    // full.
    if (subscribers_.size() >= kMostSubscribers) {
        return Added::Full;
    }
    subscribers_.push_back(Subscriber{subscriber, {}});
    return Added::New;
}

bool OscSubscriptions::remove(const OscEndpoint& subscriber) {
    return std::erase_if(subscribers_,
                         [&](const Subscriber& known) { return known.endpoint == subscriber; }) > 0;
}

std::vector<OscEndpoint> OscSubscriptions::subscribers() const {
    std::vector<OscEndpoint> endpoints;
    for (const Subscriber& subscriber : subscribers_) {
        endpoints.push_back(subscriber.endpoint);
    }
    return endpoints;
}

std::vector<OscUnitChange> OscSubscriptions::changes(const std::vector<RemoteUnitReport>& reports) {
    std::vector<OscUnitChange> due;
    for (Subscriber& subscriber : subscribers_) {
        std::map<int, Sent> sentNow;
        for (const RemoteUnitReport& report : reports) {
            const auto known = subscriber.sent.find(report.unit);
            const Sent sent = known != subscriber.sent.end() ? known->second : Sent{};
            OscUnitChange change{subscriber.endpoint, report};
            const std::pair<std::string, int> state{report.stateText, report.runState};
            // An empty optional differs from any value, so a unit without a record has both flags
            // set.
            change.state = sent.state != state;
            change.frame = sent.frame != report.frame;
            if (change.state || change.frame) {
                due.push_back(change);
            }
            // Noted even when nothing changed: a unit left out here would count as new at the next
            // poll.
            sentNow[report.unit] = Sent{state, report.frame};
        }
        subscriber.sent = std::move(sentNow);
    }
    return due;
}

}  // namespace orvanta

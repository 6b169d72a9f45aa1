/*
 * Keeps the list of subscribers with the end of each one's lease, and works out what each still
 * has to be sent after a poll. add() makes or renews a lease, and lapse() takes out those that ran
 * out; no other method looks at whether a lease is over. Requests from addresses not confirmed yet
 * wait apart in asked_, between ask() and takeAsked(), and take up no subscriber's place.
 */
#include "osc/osc_subscriptions.h"

#include <algorithm>
#include <utility>

namespace orvanta {

namespace {

// As many subscriptions asked for and not confirmed yet as the console keeps.
constexpr std::size_t kMostAsked = 16;

}  // namespace

OscSubscriptions::Added OscSubscriptions::add(const OscEndpoint& subscriber) {
    const Clock::time_point until = clock_.now() + kLease;
    const auto known = std::ranges::find(subscribers_, subscriber, &Subscriber::endpoint);
    if (known != subscribers_.end()) {
        // A renewal leaves `sent` alone, so the subscriber goes on getting changes only. It also
        // works when the list is full.
        known->until = until;
        return Added::Renewed;
    }
    // A subscriber whose lease ran out still holds its place here until lapse() is called.
    if (subscribers_.size() >= kMostSubscribers) {
        return Added::Full;
    }
    subscribers_.push_back(Subscriber{subscriber, until, {}});
    return Added::New;
}

bool OscSubscriptions::remove(const OscEndpoint& subscriber) {
    return std::erase_if(subscribers_,
                         [&](const Subscriber& known) { return known.endpoint == subscriber; }) > 0;
}

std::vector<OscEndpoint> OscSubscriptions::lapse() {
    const Clock::time_point now = clock_.now();
    std::vector<OscEndpoint> lapsed;
    std::erase_if(subscribers_, [&](const Subscriber& subscriber) {
        // The lease is over at `until` itself: made at second 10 and not renewed, it is taken out
        // by a call at second 40.
        if (now < subscriber.until) {
            return false;
        }
        lapsed.push_back(subscriber.endpoint);
        return true;
    });
    return lapsed;
}

std::vector<OscSubscriptions::Lease> OscSubscriptions::leases() const {
    std::vector<Lease> leases;
    for (const Subscriber& subscriber : subscribers_) {
        // Zero or negative when the lease ran out and lapse() has not been called since.
        leases.push_back(Lease{subscriber.endpoint, subscriber.until - clock_.now()});
    }
    return leases;
}

void OscSubscriptions::ask(const OscEndpoint& subscriber) {
    if (std::ranges::find(asked_, subscriber) != asked_.end()) {
        return;
    }
    // The oldest request makes room for the new one. Asking again does not move a request back in
    // the queue.
    if (asked_.size() >= kMostAsked) {
        asked_.pop_front();
    }
    asked_.push_back(subscriber);
}

bool OscSubscriptions::takeAsked(const OscEndpoint& subscriber) {
    return std::erase(asked_, subscriber) > 0;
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
            // A unit with no entry gets empty optionals, which differ from any value, so both its
            // state and its frame are due.
            const Sent sent = known != subscriber.sent.end() ? known->second : Sent{};
            OscUnitChange change{subscriber.endpoint, report};
            const std::pair<std::string, int> state{report.stateText, report.runState};
            change.state = sent.state != state;
            change.frame = sent.frame != report.frame;
            if (change.state || change.frame) {
                due.push_back(change);
            }
            sentNow[report.unit] = Sent{state, report.frame};
        }
        // Replaces the old map instead of adding to it, which is how a unit missing from `reports`
        // is forgotten. With units 1 and 2 sent before and only 1 reported now, 2 is sent whole
        // when it returns.
        subscriber.sent = std::move(sentNow);
    }
    return due;
}

}  // namespace orvanta

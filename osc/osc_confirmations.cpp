/*
 * Keeps two bounded queues: tokens sent out and not yet echoed, and addresses whose echo came
 * back. tokenFor() hands out a token, echoed() moves its address from the first queue to the
 * second, and confirmed() looks an address up and renews it. Each of the three drops expired
 * entries first, so whatever it finds is still valid.
 */
#include "osc/osc_confirmations.h"

#include <algorithm>
#include <memory>
#include <random>

#include "base/text_helpers.h"

namespace orvanta {

OscConfirmations::OscConfirmations(const Scheduler& clock, TokenSource tokens)
    : clock_(clock), tokens_(std::move(tokens)) {}

bool OscConfirmations::confirmed(const OscEndpoint& endpoint) {
    forgetExpired();
    const auto known = std::ranges::find(confirmed_, endpoint, &Confirmed::endpoint);
    if (known == confirmed_.end()) {
        return false;
    }
    known->at = clock_.now();
    return true;
}

std::string OscConfirmations::tokenFor(const OscEndpoint& endpoint) {
    forgetExpired();
    const auto known = std::ranges::find(pending_, endpoint, &Pending::endpoint);
    if (known != pending_.end()) {
        // The first sending time stays: a token made at 0 s and asked for again at 9 s is still
        // gone at 10 s.
        return known->token;
    }
    if (pending_.size() >= kMostPending) {
        pending_.pop_front();
    }
    const auto token = static_cast<unsigned long long>(tokens_());
    pending_.push_back(Pending{endpoint, FormatBounded("%016llx", token), clock_.now()});
    return pending_.back().token;
}

std::optional<OscEndpoint> OscConfirmations::echoed(std::string_view host, std::string_view token) {
    forgetExpired();
    const auto known = std::ranges::find_if(pending_, [&](const Pending& pending) {
        return pending.token == token && pending.endpoint.host == host;
    });
    if (known == pending_.end()) {
        return std::nullopt;
    }
    // Copied because the erase ends the entry; that erase also lets a token confirm only once.
    const OscEndpoint endpoint = known->endpoint;
    pending_.erase(known);
    std::erase_if(confirmed_, [&](const Confirmed& old) { return old.endpoint == endpoint; });
    if (confirmed_.size() >= kMostConfirmed) {
        confirmed_.pop_front();
    }
    confirmed_.push_back(Confirmed{endpoint, clock_.now()});
    return endpoint;
}

void OscConfirmations::forgetExpired() {
    const Clock::time_point now = clock_.now();
    std::erase_if(pending_,
                  [&](const Pending& pending) { return now - pending.sent >= kEchoWithin; });
    std::erase_if(confirmed_,
                  [&](const Confirmed& known) { return now - known.at >= kConfirmedFor; });
}

OscConfirmations::TokenSource SystemTokens() {
    // Shared because std::function needs a copyable target and std::random_device cannot be
    // copied.
    auto device = std::make_shared<std::random_device>();
    return [device] { return (static_cast<std::uint64_t>((*device)()) << 32) | (*device)(); };
}

}  // namespace orvanta

#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/scheduler.h"
#include "osc/osc_settings.h"

namespace orvanta {

// Which senders' addresses are known to be theirs (a return-routability check): the console
// sends a random token to an address, and the address counts as confirmed once the token comes
// back from its host. A forged source never sees the token, so it never gets more than a few
// times its own message's size back.
class OscConfirmations {
public:
    using Clock = Scheduler::Clock;
    // Makes the tokens: 64 random bits each.
    using TokenSource = std::function<std::uint64_t()>;

    // A token is echoed within this, or forgotten.
    static constexpr std::chrono::seconds kEchoWithin{10};
    // A confirmed address stays confirmed until it has sent nothing for this long.
    static constexpr std::chrono::hours kConfirmedFor{1};
    static constexpr std::size_t kMostPending = 16;
    static constexpr std::size_t kMostConfirmed = 64;

    OscConfirmations(const Scheduler& clock, TokenSource tokens);

    // Whether `endpoint` is confirmed; asking for a message it sent keeps it so.
    bool confirmed(const OscEndpoint& endpoint);
    // The token `endpoint` is to echo: the one it was given already while that is still
    // pending, or a new one (the oldest pending token goes beyond kMostPending).
    std::string tokenFor(const OscEndpoint& endpoint);
    // `token` echoed from `host`: the address it confirms, when it was sent to an address of
    // that host and is still pending.
    std::optional<OscEndpoint> echoed(std::string_view host, std::string_view token);

private:
    struct Pending {
        OscEndpoint endpoint;
        std::string token;
        Clock::time_point sent;
    };
    struct Confirmed {
        OscEndpoint endpoint;
        Clock::time_point at;
    };

    void forgetExpired();

    const Scheduler& clock_;
    TokenSource tokens_;
    std::deque<Pending> pending_;
    std::deque<Confirmed> confirmed_;
};

// Random tokens from the system's random device.
OscConfirmations::TokenSource SystemTokens();

}  // namespace orvanta

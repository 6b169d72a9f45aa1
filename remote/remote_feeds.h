#pragma once

#include <array>

#include "console/console_context.h"
#include "console/unit_supervisor.h"
#include "osc/remote_console.h"

namespace orvanta {

// What the console tells remote control surfaces of its own accord: as the status poll shows
// them, the units' states and an alarm for each unit whose link was lost since then; an
// alarm for every refusal and every stop, whatever pressed it; and every stop of everything,
// for the peer consoles.
class RemoteFeeds {
public:
    // Listens to `supervisor`'s polls and to the context's command outcomes while it lives.
    RemoteFeeds(ConsoleContext& context, UnitSupervisor& supervisor, RemoteFeedback& feedback);
    RemoteFeeds(const RemoteFeeds&) = delete;
    RemoteFeeds& operator=(const RemoteFeeds&) = delete;

private:
    void told(const CommandOutcome& outcome);
    void polled();

    ConsoleContext& context_;
    RemoteFeedback& feedback_;
    // Whether each unit's link was up when the poll last told its news.
    std::array<bool, kUnitCount> linkUp_{};
    CommandOutcomes::Subscription outcomes_;
    PollFeed::Subscription polls_;
};

}  // namespace orvanta

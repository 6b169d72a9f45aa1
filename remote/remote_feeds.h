#pragma once

#include <array>

#include "console/console_context.h"
#include "console/unit_supervisor.h"
#include "osc/remote_console.h"
#include "pages/cues/cue_player.h"

namespace orvanta {

// What the console tells remote control surfaces of its own accord: as the status poll shows
// them, the units' states and an alarm for each unit whose link was lost since then; an
// alarm for every refusal and every stop, whatever pressed it; and every stop of everything,
// for the peer consoles; and the state of the cue played, as it changes.
class RemoteFeeds {
public:
    // Listens to `supervisor`'s polls, to the context's command outcomes and to `cues` (when
    // given) while it lives.
    RemoteFeeds(ConsoleContext& context, UnitSupervisor& supervisor, RemoteFeedback& feedback,
                CuePlayer* cues = nullptr);
    RemoteFeeds(const RemoteFeeds&) = delete;
    RemoteFeeds& operator=(const RemoteFeeds&) = delete;

private:
    void told(const CommandOutcome& outcome);
    void polled();
    // The played cue's state, when it differs from the last one told.
    void cueChanged(const CuePlayer& cues);

    ConsoleContext& context_;
    RemoteFeedback& feedback_;
    // Whether each unit's link was up when the poll last told its news.
    std::array<bool, kUnitCount> linkUp_{};
    CommandOutcomes::Subscription outcomes_;
    std::optional<RemoteCueState> cueTold_;
    PollFeed::Subscription polls_;
    Broadcast<int>::Subscription cues_;
};

}  // namespace orvanta

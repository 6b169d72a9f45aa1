/*
 * Turns command outcomes, status polls and, when a cue player is given, cue changes into feedback
 * for remote surfaces. The constructor subscribes and keeps the subscriptions as members, so the
 * listening lasts as long as the object. Link losses and cue changes are found by comparing the
 * present state with the one remembered from before.
 */
#include "remote/remote_feeds.h"

#include <cmath>

#include "base/text_helpers.h"

namespace orvanta {

RemoteFeeds::RemoteFeeds(ConsoleContext& context, UnitSupervisor& supervisor,
                         RemoteFeedback& feedback, CuePlayer* cues)
    : context_(context),
      feedback_(feedback),
      outcomes_(context.outcomes.listen([this](const CommandOutcome& outcome) { told(outcome); })),
      polls_(supervisor.listenToPolls([this] { polled(); })) {
    if (cues != nullptr) {
        cues_ = cues->listen([this, cues] { cueChanged(*cues); });
    }
}

void RemoteFeeds::cueChanged(const CuePlayer& cues) {
    if (!cues.played()) {
        return;
    }
    const PlayedCue& played = *cues.played();
    RemoteCueState state{played.cue.number.text(), played.cue.name, CueStateText(played.state),
                         static_cast<float>(cues.secondsLeft().value_or(0.0))};
    // Tenths of a second: the time left is told as it counts down, not at every poll.
    state.secondsLeft = std::round(state.secondsLeft * 10.0f) / 10.0f;
    // Compared after rounding, so 12.34 and 12.31 seconds both count as 12.3 and the second is not
    // sent.
    if (state != cueTold_) {
        cueTold_ = state;
        feedback_.cueState(state);
    }
}

void RemoteFeeds::told(const CommandOutcome& outcome) {
    if (outcome.stop || !outcome.done()) {
        feedback_.alarm(outcome.text);
    }
    if (outcome.stopsEverything) {
        feedback_.stopPressed(outcome.command, false);
    }
}

// A unit the operator disconnected is not lost: it is no longer connected.
void RemoteFeeds::polled() {
    for (int unit = 0; unit < kUnitCount; ++unit) {
        const bool connected = context_.unitTable.isConnected(unit);
        const bool up = connected && context_.link(unit).isUp();
        // linkUp_ starts all false, so a unit that has not yet been up raises no alarm. A loss is
        // told once, because the next poll finds false here.
        if (linkUp_[unit] && !up && connected) {
            feedback_.alarm(FormatBounded("Tarlo %d lost", unit + 1));
        }
        linkUp_[unit] = up;
    }
    feedback_.unitsPolled();
}

}  // namespace orvanta

#include "remote/remote_feeds.h"

#include "base/text_helpers.h"

namespace orvanta {

RemoteFeeds::RemoteFeeds(ConsoleContext& context, UnitSupervisor& supervisor,
                         RemoteFeedback& feedback)
    : context_(context),
      feedback_(feedback),
      outcomes_(context.outcomes.listen([this](const CommandOutcome& outcome) { told(outcome); })),
      polls_(supervisor.listenToPolls([this] { polled(); })) {}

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
        if (linkUp_[unit] && !up && connected) {
            feedback_.alarm(FormatBounded("Tarlo %d lost", unit + 1));
        }
        linkUp_[unit] = up;
    }
    feedback_.unitsPolled();
}

}  // namespace orvanta

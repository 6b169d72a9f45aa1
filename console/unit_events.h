#pragma once

#include <string>

#include "base/broadcast.h"

namespace orvanta {

// What befell a unit's connection, as the console learnt it, for whoever watches the units as a
// whole (the machine-state bar, remote control surfaces).
struct UnitEvent {
    enum class Kind {
        // The link was given up; `text` says why ("Lost: no reply for 5 s").
        Lost,
        // Its polls go unanswered within the reply bound.
        NotAnswering,
        // It answers again in time, its reconnection was answered, or an Open that had failed
        // connected it.
        Back,
        // The operator took it out of the console.
        Disconnected,
        // It owes a stop it has not acknowledged; `text` names the press ("Stop owed since
        // 18:19:13 (Esc key)").
        StopOwed,
        // It acknowledged every stop it owed.
        StopSettled,
        // The operator took it out of the console while it owed a stop, which it never
        // acknowledged; `text` says so ("Stop owed since 18:19:13 forgotten: Tarlo 2
        // disconnected").
        StopForgotten,
        // It refuses its polls again and again; `text` gives the refusal ("Polls refused:
        // Function 3 6 Illegal run state").
        PollsRefused,
        // Its polls are answered again.
        PollsAnswered,
        // The operator's Open (at start-up or a press) made no connection; `text` says how
        // ("Not opened: Refused"). It ends when the unit is connected (Back) or disconnected.
        OpenFailed,
    };

    int unit = 0;
    Kind kind = Kind::Lost;
    std::string text;
};

using UnitEvents = Broadcast<UnitEvent>;

}  // namespace orvanta

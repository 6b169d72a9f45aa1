#pragma once

#include <string>
#include <vector>

#include "console/console_context.h"

namespace orvanta {

// What the console itself keeps going besides the units' own motion, as its windows know it.
struct ConsoleActivity {
    // A jog button or the browse slider held: the jog repeat sends its speed.
    bool jogRepeating = false;
    float jogSpeed = 0.0f;
    // The browse sync bringing units onto the master, or the following after it.
    bool browseSyncRunning = false;
    bool stepRunActive = false;
};

// What would go on moving were the console to end now, in the operator's words: the step run,
// the browse sync, a jog at a speed other than 0, every operation still commanding units, and
// every reachable unit going to a frame, prerolling or running, sent a command that can set it
// moving whose effect no status poll has shown yet, or not answering its polls in time. Empty when
// nothing is; units standing, waiting, exposing or already stopping do not count, nor does a unit
// whose link is down (no Stop can reach it).
std::vector<std::string> ThingsInMotion(const ConsoleContext& context,
                                        const ConsoleActivity& activity);

// Why the unit would go on moving were the console to let it go now, by the same measure: it is
// reachable, and moving by itself ("Running"), sent motion no poll has shown yet ("just sent
// motion"), or not answering its polls ("not answering", or "not polled yet" when no poll ever
// showed its state). Empty when it would not.
std::string WhyUnitMayBeMoving(const ConsoleContext& context, int unit);
bool UnitMayBeMoving(const ConsoleContext& context, int unit);

// The question before the operator lets go of a unit that may be moving: "Tarlo 2 is moving
// (Running)", "Tarlo 9 may be moving (not polled yet)".
std::string DisconnectQuestion(const ConsoleContext& context, int unit);

}  // namespace orvanta

#pragma once

#include <cstdint>
#include <functional>

#include "console/console_context.h"

namespace orvanta {

inline constexpr int kJogRepeatTimerId = 1003;
inline constexpr int kJogRepeatPeriodMs = 200;
// A jog target that addresses every connected unit.
inline constexpr std::int32_t kAllUnitsTarget = -1;

// Sends BrowseSpeed `speed` to a jog target: every connected unit (param 0xFFFF) for -1, the
// one unit (param = its index, connected or not) for 0..9, nobody otherwise. `goOn`, when
// given, is asked before each unit: an error box lets the operator let go in the middle.
void SendToJogTarget(ConsoleContext& context, std::int32_t target, float speed,
                     const std::function<bool()>& goOn = {});

}  // namespace orvanta

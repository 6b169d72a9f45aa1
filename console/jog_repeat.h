#pragma once

#include <cstdint>

#include "base/task.h"
#include "console/console_context.h"
#include "console/unit_orders.h"

namespace orvanta {

inline constexpr int kJogRepeatTimerId = 1003;
inline constexpr int kJogRepeatPeriodMs = 200;
// A jog target that addresses every connected unit.
inline constexpr std::int32_t kAllUnitsTarget = -1;

// Sends BrowseSpeed `speed` to a jog target: every connected unit (param 0xFFFF) for -1, the
// one unit (param = its index, connected or not) for 0..9, nobody otherwise; a unit stopped
// since the press behind `ticket` is sent nothing. Every unit is sent its speed at once, so a
// slow one holds up nobody.
Task<void> SendToJogTarget(ConsoleContext* context, OrderTicket ticket, std::int32_t target,
                           float speed);

}  // namespace orvanta

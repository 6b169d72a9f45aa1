#pragma once

#include <array>
#include <chrono>
#include <memory>
#include <vector>

#include "base/logging_reporter.h"
#include "base/operator_log.h"
#include "base/reporter.h"
#include "base/scheduler.h"
#include "protocol/command_frame.h"
#include "unitlink/unit_link.h"
#include "unitlink/unit_network.h"
#include "unitlink/unit_table.h"

namespace orvanta {

// How long an Open waits for a unit to accept the connection.
inline constexpr std::chrono::milliseconds kConnectTimeout{3000};

// What an exchange with a unit needs: the network and the links to the units, the one request
// frame, the unit table, the clock of the bounds and where texts go.
struct LinkContext {
    // Texts go to `shown` and, the operator's share of them, to the log.
    LinkContext(UnitNetwork& unitNetwork, Scheduler& clock, Reporter& shown,
                OperatorLog::WallClock wallClock = std::chrono::system_clock::now);
    LinkContext(const LinkContext&) = delete;
    LinkContext& operator=(const LinkContext&) = delete;

    UnitLink& link(int unit) { return *links[static_cast<std::size_t>(unit)]; }
    const UnitLink& link(int unit) const { return *links[static_cast<std::size_t>(unit)]; }
    // Connected, and its link is up: the unit can be asked something now.
    bool isReachable(int unit) const { return unitTable.isConnected(unit) && link(unit).isUp(); }
    // True once every reachable unit has finished a status poll that began after `mark` was
    // taken: the run states in the table then tell what the units did with what they were sent.
    bool hasFreshPollSince(const PollMark& mark) const;

    UnitNetwork& network;
    Scheduler& scheduler;
    // What happened, for the operator to read back: every status text and box, and the
    // connections' events.
    OperatorLog log;
    LoggingReporter loggingReporter;
    Reporter& reporter;

    UnitTable unitTable;
    std::array<std::unique_ptr<UnitLink>, kUnitCount> links;
    // Value slots a request does not fill keep what the previous request left in them.
    CommandFrame request{};

    std::chrono::milliseconds connectTimeout = kConnectTimeout;
};

// The units whose connected flag is set now, in index order: the one way every operation finds
// the units it commands.
std::vector<int> ConnectedUnits(const LinkContext& context);

}  // namespace orvanta

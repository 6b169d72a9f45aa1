/*
 * Keeps a bounded list of timestamped lines and tells listeners how it changes. A text given to
 * add is first compared with the latest lines; on a match that line's count grows in place,
 * otherwise append puts a new line at the end and drops the oldest one when over capacity.
 * addEvent goes straight to append. Subscriptions hold the listener table only weakly, so either
 * side may go first.
 */
#include "base/operator_log.h"

#include <ctime>

#include "base/text_helpers.h"

namespace orvanta {

std::string ClockTime(std::chrono::system_clock::time_point at) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    localtime_r(&seconds, &local);
    return FormatBounded("%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
}

std::string FormatLogEntry(const LogEntry& entry, std::string_view unitName) {
    std::string line = ClockTime(entry.at) + "  ";
    if (entry.unit) {
        // Units are indexed from 0 but shown from 1: index 2 reads "Unit 3".
        line += FormatBounded("Unit %d", *entry.unit + 1);
        line += unitName.empty() ? std::string("  ") : " " + std::string(unitName) + "  ";
    }
    // One line per entry: the line feeds some texts end with go.
    for (char c : entry.text) {
        line += (c == '\n' || c == '\r') ? ' ' : c;
    }
    // "Lost" with a line feed has become "Lost" and a space by now; without the trim the repeat
    // count would stand after a double gap.
    while (!line.empty() && line.back() == ' ') {
        line.pop_back();
    }
    if (entry.repeats > 1) {
        line += FormatBounded(" (x%d, last %s)", entry.repeats, ClockTime(entry.lastAt).c_str());
    }
    return line;
}

OperatorLog::OperatorLog(WallClock clock, std::size_t capacity)
    : clock_(std::move(clock)), capacity_(capacity) {}

LogSubscription OperatorLog::listen(Listener listener) {
    // Ids are not reused, so a subscription still finds its own listener after earlier ones were
    // removed, which a position in the vector would not.
    const std::uint64_t id = listeners_->nextId++;
    listeners_->byId.emplace_back(id, std::move(listener));
    return LogSubscription([weak = std::weak_ptr<Listeners>(listeners_), id] {
        if (const auto listeners = weak.lock()) {
            std::erase_if(listeners->byId, [id](const auto& entry) { return entry.first == id; });
        }
    });
}

void OperatorLog::add(std::string_view text, std::optional<int> unit, LogKind kind) {
    const auto now = clock_();
    if (!foldIntoRecent(text, unit, kind, now)) {
        append(text, unit, now, kind);
    }
}

void OperatorLog::addEvent(std::string_view text, std::optional<int> unit, LogKind kind) {
    append(text, unit, clock_(), kind);
}

void OperatorLog::append(std::string_view text, std::optional<int> unit,
                         std::chrono::system_clock::time_point now, LogKind kind) {
    entries_.push_back(LogEntry{now, unit, std::string(text), 1, now, kind});
    if (entries_.size() > capacity_) {
        entries_.pop_front();
        // entries_ already holds the new line here, though added announces it only afterwards; a
        // listener mirroring the log sees the removal first.
        for (const auto& [id, listener] : listeners_->byId) {
            if (listener.droppedOldest) {
                listener.droppedOldest();
            }
        }
    }
    for (const auto& [id, listener] : listeners_->byId) {
        if (listener.added) {
            listener.added(entries_.back());
        }
    }
}

bool OperatorLog::foldIntoRecent(std::string_view text, std::optional<int> unit, LogKind kind,
                                 std::chrono::system_clock::time_point now) {
    const std::size_t window = std::min(kFoldWindow, entries_.size());
    for (std::size_t fromEnd = 0; fromEnd < window; ++fromEnd) {
        LogEntry& recent = entries_[entries_.size() - 1 - fromEnd];
        if (recent.kind == kind && recent.text == text && recent.unit == unit) {
            // The line keeps its place and its first time; only the count and lastAt move.
            ++recent.repeats;
            recent.lastAt = now;
            for (const auto& [id, listener] : listeners_->byId) {
                if (listener.repeated) {
                    listener.repeated(recent, fromEnd);
                }
            }
            return true;
        }
    }
    return false;
}

}  // namespace orvanta

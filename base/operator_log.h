#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

// One line of the operator's log: when, about which unit (index), what.
struct LogEntry {
    std::chrono::system_clock::time_point at;
    std::optional<int> unit;
    std::string text;
    // The same line again and again (the poll's status texts): counted, not repeated.
    int repeats = 1;
    std::chrono::system_clock::time_point lastAt;
};

// "14:02:07  Unit 3  Lost", with " (x12, last 14:03:10)" for a line that came again.
std::string FormatLogEntry(const LogEntry& entry);
// "HH:MM:SS" of a moment in local time.
std::string ClockTime(std::chrono::system_clock::time_point at);

// What happened on the console, for the operator to read back after a shoot: every status-line
// text, message box, connect, disconnect, loss and reconnect, refused command and stop. Kept in
// memory up to a bound; whoever keeps it elsewhere (the Log page, the daily file) listens.
class OperatorLog {
public:
    using WallClock = std::function<std::chrono::system_clock::time_point()>;

    struct Listener {
        // A new line at the end.
        std::function<void(const LogEntry& entry)> added;
        // The line `fromEnd` places before the end came again (its count grew).
        std::function<void(const LogEntry& entry, std::size_t fromEnd)> repeated;
        // The oldest line was dropped to keep within the bound.
        std::function<void()> droppedOldest;
    };

    static constexpr std::size_t kDefaultCapacity = 10000;
    // A line the same as one of this many latest lines is counted into it.
    static constexpr std::size_t kFoldWindow = 32;

    explicit OperatorLog(WallClock clock = std::chrono::system_clock::now,
                         std::size_t capacity = kDefaultCapacity);

    void add(std::string_view text, std::optional<int> unit = std::nullopt);
    // The log's own time: when a line added now would be stamped.
    std::chrono::system_clock::time_point now() const { return clock_(); }
    const std::deque<LogEntry>& entries() const { return entries_; }
    void listen(Listener listener) { listeners_.push_back(std::move(listener)); }

private:
    bool foldIntoRecent(std::string_view text, std::optional<int> unit,
                        std::chrono::system_clock::time_point now);

    WallClock clock_;
    std::size_t capacity_;
    std::deque<LogEntry> entries_;
    std::vector<Listener> listeners_;
};

}  // namespace orvanta

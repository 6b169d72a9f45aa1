#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvanta {

// What a line of the log is: anything the operator was told, a take's record (which the Log page
// can show alone), the status poll's run-state text (rewritten every half second, no message of
// the machine-state bar) or an alarm (on the bar already).
enum class LogKind { General, Take, PollStatus, Alarm };

// One line of the operator's log: when, about which unit (index), what.
struct LogEntry {
    std::chrono::system_clock::time_point at;
    std::optional<int> unit;
    std::string text;
    // The same line again and again (the poll's status texts): counted, not repeated.
    int repeats = 1;
    std::chrono::system_clock::time_point lastAt;
    LogKind kind = LogKind::General;
};

// "14:02:07  Unit 3  Lost", with " (x12, last 14:03:10)" for a line that came again;
// "14:02:07  Unit 3 Crane A  Lost" with the unit's name.
std::string FormatLogEntry(const LogEntry& entry, std::string_view unitName = {});
// "HH:MM:SS" of a moment in local time.
std::string ClockTime(std::chrono::system_clock::time_point at);

// Listening to the log: the listener is told until the subscription goes (or is reset), so a
// listener that dies before the log never hears from it. Outliving the log does no harm.
class LogSubscription {
public:
    LogSubscription() = default;
    explicit LogSubscription(std::function<void()> stop) : stop_(std::move(stop)) {}
    LogSubscription(LogSubscription&& other) noexcept : stop_(std::exchange(other.stop_, {})) {}
    LogSubscription& operator=(LogSubscription&& other) noexcept {
        if (this != &other) {
            reset();
            stop_ = std::exchange(other.stop_, {});
        }
        return *this;
    }
    LogSubscription(const LogSubscription&) = delete;
    LogSubscription& operator=(const LogSubscription&) = delete;
    ~LogSubscription() { reset(); }

    void reset() {
        if (stop_) {
            std::exchange(stop_, {})();
        }
    }

private:
    std::function<void()> stop_;
};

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

    // A text that may come again and again (the status line's, a box's): one equal to one of
    // the latest lines is counted into it. Listeners are told in the order they began to listen.
    // A listener must not add to the log or stop listening while it is being told something.
    void add(std::string_view text, std::optional<int> unit = std::nullopt,
             LogKind kind = LogKind::General);
    // Something that happened (a stop, a connect, a loss, a run's end): always a line of its own
    // at the end, where the operator looks for it, however like an earlier one.
    void addEvent(std::string_view text, std::optional<int> unit = std::nullopt,
                  LogKind kind = LogKind::General);
    // The log's own time: when a line added now would be stamped.
    std::chrono::system_clock::time_point now() const { return clock_(); }
    const std::deque<LogEntry>& entries() const { return entries_; }
    [[nodiscard]] LogSubscription listen(Listener listener);

private:
    struct Listeners {
        std::uint64_t nextId = 0;
        std::vector<std::pair<std::uint64_t, Listener>> byId;
    };

    bool foldIntoRecent(std::string_view text, std::optional<int> unit, LogKind kind,
                        std::chrono::system_clock::time_point now);
    void append(std::string_view text, std::optional<int> unit,
                std::chrono::system_clock::time_point now, LogKind kind = LogKind::General);

    WallClock clock_;
    std::size_t capacity_;
    std::deque<LogEntry> entries_;
    std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
};

}  // namespace orvanta

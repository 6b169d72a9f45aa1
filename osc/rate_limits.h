#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <unordered_map>

#include "base/scheduler.h"

namespace orvanta {

// Lets one log line of each kind through per interval, so that a sender who repeats a mistake
// (or floods) costs the operator's log one line a minute. A kind is a text: a sender's address
// where the line names one. Time comes from the clock it is given, so tests move it.
class LogRateLimit {
public:
    // What the interval counts from: the last line of the kind let through, or the last of the
    // kind at all, let through or not, so that a run of it (each within the interval of the one
    // before) is one line.
    enum class From { LastLogged, LastSeen };

    LogRateLimit(const Scheduler& clock, std::chrono::seconds interval,
                 From from = From::LastLogged);

    // True when a line of `kind` may be logged now: none was (or, From::LastSeen, none came) in
    // the last interval.
    bool admit(const std::string& kind);

private:
    void forgetExpired(Scheduler::Clock::time_point now);

    const Scheduler& clock_;
    std::chrono::seconds interval_;
    From from_;
    std::unordered_map<std::string, Scheduler::Clock::time_point> lastAdmitted_;
};

// How many messages from each sender (an address and port) are handled in each second of the
// clock; the rest of that second's messages from that sender are not. One sender's flood uses up
// its own budget only. At most kMostSenders are remembered: beyond them the senders quiet for a
// second are forgotten, and while every one of them is still sending, new senders share one
// budget.
class MessageBudget {
public:
    static constexpr std::size_t kMostSenders = 1024;

    MessageBudget(const Scheduler& clock, int perSecond);

    // True when one more message from `sender` may be handled in its current second, and counts
    // it.
    bool take(const std::string& sender);

private:
    struct Second {
        Scheduler::Clock::time_point start{};
        int taken = 0;
    };

    Second& secondOf(const std::string& sender, Scheduler::Clock::time_point now);

    const Scheduler& clock_;
    int perSecond_;
    std::unordered_map<std::string, Second> senders_;
    Second shared_;
};

}  // namespace orvanta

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
    LogRateLimit(const Scheduler& clock, std::chrono::seconds interval);

    // True when a line of `kind` may be logged now: none was in the last interval.
    bool admit(const std::string& kind);

private:
    void forgetExpired(Scheduler::Clock::time_point now);

    const Scheduler& clock_;
    std::chrono::seconds interval_;
    std::unordered_map<std::string, Scheduler::Clock::time_point> lastAdmitted_;
};

// How many messages are handled in each second of the clock; the rest of that second's
// messages are not.
class MessageBudget {
public:
    MessageBudget(const Scheduler& clock, int perSecond);

    // True when one more message may be handled in the current second, and counts it.
    bool take();

private:
    const Scheduler& clock_;
    int perSecond_;
    Scheduler::Clock::time_point secondStart_{};
    int taken_ = 0;
};

}  // namespace orvanta

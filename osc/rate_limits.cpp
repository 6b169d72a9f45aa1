/*
 * Two limits on what senders can cost the console, both measured on the given clock: LogRateLimit
 * spaces out log lines of one kind, and MessageBudget counts messages handled per sender and
 * second. Both keep a map of bounded size and clear old entries only when a new one finds it full.
 */
#include "osc/rate_limits.h"

namespace orvanta {

namespace {

// Kinds remembered at most: beyond it (a flood from ever new addresses) the kinds of the last
// interval are kept and a new kind is not logged until one expires.
constexpr std::size_t kMostKinds = 1024;

}  // namespace

LogRateLimit::LogRateLimit(const Scheduler& clock, std::chrono::seconds interval, From from)
    : clock_(clock), interval_(interval), from_(from) {}

bool LogRateLimit::admit(const std::string& kind) {
    const Scheduler::Clock::time_point now = clock_.now();
    if (const auto known = lastAdmitted_.find(kind); known != lastAdmitted_.end()) {
        if (now - known->second < interval_) {
            // With an interval of 60 s and lines at 0, 40 and 80 s, LastLogged lets through those
            // at 0 and 80. LastSeen moves the mark to 40, so the one at 80 is held back too.
            if (from_ == From::LastSeen) {
                known->second = now;
            }
            return false;
        }
        known->second = now;
        return true;
    }
    if (lastAdmitted_.size() >= kMostKinds) {
        // The whole map is searched only when it is full. A kind refused here is not remembered,
        // so it is tried afresh next time.
        forgetExpired(now);
        if (lastAdmitted_.size() >= kMostKinds) {
            return false;
        }
    }
    lastAdmitted_.emplace(kind, now);
    return true;
}

void LogRateLimit::forgetExpired(Scheduler::Clock::time_point now) {
    std::erase_if(lastAdmitted_,
                  [&](const auto& entry) { return now - entry.second >= interval_; });
}

MessageBudget::MessageBudget(const Scheduler& clock, int perSecond)
    : clock_(clock), perSecond_(perSecond) {}

// A sender's second starts with a message, not on the clock's full seconds. With a budget of 2 and
// messages at 5.0, 5.3, 5.6 and 6.0 s, the third is refused and the fourth opens a new second.
bool MessageBudget::take(const std::string& sender) {
    const Scheduler::Clock::time_point now = clock_.now();
    Second& second = secondOf(sender, now);
    if (now - second.start >= std::chrono::seconds(1)) {
        second = Second{now, 0};
    }
    if (second.taken >= perSecond_) {
        return false;
    }
    ++second.taken;
    return true;
}

MessageBudget::Second& MessageBudget::secondOf(const std::string& sender,
                                               Scheduler::Clock::time_point now) {
    if (const auto known = senders_.find(sender); known != senders_.end()) {
        return known->second;
    }
    if (senders_.size() >= kMostSenders) {
        std::erase_if(senders_, [&](const auto& entry) {
            return now - entry.second.start >= std::chrono::seconds(1);
        });
        if (senders_.size() >= kMostSenders) {
            // shared_ is counted and renewed by take() like any other entry, so all senders
            // without a place draw on one budget.
            return shared_;
        }
    }
    return senders_[sender];
}

}  // namespace orvanta

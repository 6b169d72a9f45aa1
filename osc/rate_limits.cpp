#include "osc/rate_limits.h"

namespace orvanta {

namespace {

// Kinds remembered at most: beyond it (a flood from ever new addresses) the kinds of the last
// interval are kept and a new kind is not logged until one expires.
constexpr std::size_t kMostKinds = 1024;

}  // namespace

LogRateLimit::LogRateLimit(const Scheduler& clock, std::chrono::seconds interval)
    : clock_(clock), interval_(interval) {}

bool LogRateLimit::admit(const std::string& kind) {
    const Scheduler::Clock::time_point now = clock_.now();
    if (const auto known = lastAdmitted_.find(kind); known != lastAdmitted_.end()) {
        if (now - known->second < interval_) {
            return false;
        }
        known->second = now;
        return true;
    }
    if (lastAdmitted_.size() >= kMostKinds) {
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

bool MessageBudget::take() {
    const Scheduler::Clock::time_point now = clock_.now();
    if (now - secondStart_ >= std::chrono::seconds(1)) {
        secondStart_ = now;
        taken_ = 0;
    }
    if (taken_ >= perSecond_) {
        return false;
    }
    ++taken_;
    return true;
}

}  // namespace orvanta

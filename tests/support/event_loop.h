#pragma once

#include <chrono>
#include <functional>

namespace orvanta::test_support {

// How long a loopback test lets the event loop run before it gives up on what it waits for.
inline constexpr std::chrono::milliseconds kEventLoopBound{5000};

// Lets Qt deliver events (socket data, connects) until `done` is true; false when `bound` passed
// first. The bound only stops a test that would otherwise hang: it is no assertion on speed.
bool RunEventsUntil(const std::function<bool()>& done,
                    std::chrono::milliseconds bound = kEventLoopBound);

}  // namespace orvanta::test_support

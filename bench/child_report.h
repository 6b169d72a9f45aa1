#pragma once

#include <time.h>

#include <cstdint>

// What the programs started by orvanta-bench-processes tell it, one "KEY VALUE" line each on
// standard output.
namespace orvanta::bench::child_report {

// When the window was first painted, in nanoseconds on CLOCK_MONOTONIC: the clock is the
// same in every process, so the harness subtracts the moment it started the program.
inline constexpr const char* kShown = "shown";
// The process's CPU time (user and system) over the measured span, as a share of one core.
inline constexpr const char* kCpuShare = "cpu_share";

inline std::int64_t MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace orvanta::bench::child_report

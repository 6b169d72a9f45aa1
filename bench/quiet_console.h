#pragma once

#include <string_view>

#include "console/unit_supervisor.h"
#include "base/reporter.h"
#include "base/timer_service.h"

// The console's outlets with nobody watching, for benchmarks that drive its logic directly:
// texts and strip updates are dropped, and no timer ever fires (the benchmark calls the status
// poll itself).
namespace orvanta::bench {

class QuietReporter final : public Reporter {
public:
    void showStatus(std::string_view) override {}
    void showMessageBox(std::string_view) override {}
    void trace(std::string_view) override {}
};

class QuietUnitStripView final : public UnitStripView {
public:
    void setConnectButtonText(int, std::string_view) override {}
    void setStatusButtonText(int, std::string_view) override {}
    void setFrameCountText(int, std::string_view) override {}
    void setStatusLook(int, UnitLook) override {}
    void setUnitLive(int, bool) override {}
    void setLinkHealth(int, std::string_view) override {}
};

class StillTimers final : public TimerService {
public:
    void start(int, int) override {}
    void stop(int) override {}
    bool isRunning(int) const override { return false; }
};

}  // namespace orvanta::bench

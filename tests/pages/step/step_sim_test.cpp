#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "console/main_window.h"
#include "pages/step/step_page.h"
#include "sim/sim_server.h"
#include "tests/pages/step/recording_step_page_view.h"
#include "tests/support/manual_timer_service.h"
#include "tests/support/recording_main_window_view.h"
#include "tests/support/recording_reporter.h"
#include "unitlink/command_catalogue.h"
#include "unitlink/posix_socket_layer.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr int kUnits = 2;
constexpr std::uint32_t kLoopback = 0x7F000001;

// The simulator's command log of one unit without the status poll and the version check:
// "GotoFrame 2" for a goto target, other commands by name, an error reply with " error N".
class SimCommandLog {
public:
    void add(const std::string& line) {
        std::istringstream fields(line);
        std::string word, code, name, value, arrow, error;
        int unitNumber = 0;
        fields >> word >> unitNumber >> code >> name >> word >> value >> arrow >> word >> error;
        if (name.starts_with("Get")) {
            return;
        }
        std::string entry = name == "GotoFrame" ? name + " " + value : name;
        if (error != "0,") {
            entry += " error " + error.substr(0, error.size() - 1);
        }
        const std::lock_guard lock(mutex_);
        units_[unitNumber - 1].push_back(entry);
    }

    std::vector<std::string> of(int unit) const {
        const std::lock_guard lock(mutex_);
        return units_[unit];
    }

private:
    mutable std::mutex mutex_;
    std::array<std::vector<std::string>, kUnits> units_;
};

// The Step page and the main window's status poll over real sockets, against simulated rigs
// whose clock moves 125 ms with every step tick; the poll runs every fourth tick, as its 500 ms
// timer would.
class StepRunAgainstSimulator : public ::testing::Test {
protected:
    void SetUp() override {
        sim::SimConfig config;
        config.port = 0;
        config.units = kUnits;
        config.unit.moveEnd = 3.0f;
        config.commandLog = [this](const std::string& line) { commands_.add(line); };
        server_ = std::make_unique<sim::SimServer>(config, clock_);
        ASSERT_TRUE(server_->start()) << server_->startError();
        sockets_.startup();
        // One unit at a time: the simulator gives each connection the lowest free unit slot.
        for (int unit = 0; unit < kUnits; ++unit) {
            const SocketHandle socket = sockets_.createTcpSocket();
            ASSERT_TRUE(sockets_.connect(socket, kLoopback, server_->port(), 2s));
            context_.unitTable.units[unit].socket = socket;
            window_.MarkUnitConnected(unit, "");
            command::GetVersion(context_, unit);
        }
        page_.InitialiseView(view_, 624);
    }

    void TearDown() override {
        for (int unit = 0; unit < kUnits; ++unit) {
            window_.DisconnectUnit(unit);
        }
    }

    void tick() {
        clock_.advance(125ms);
        if (++ticks_ % 4 == 0) {
            window_.StatusPoll();
        }
        page_.sequencer().onTimer(kStepTimerId);
    }

    sim::ManualClock clock_;
    SimCommandLog commands_;
    std::unique_ptr<sim::SimServer> server_;
    PosixSocketLayer sockets_;
    testing::RecordingReporter reporter_;
    ConsoleContext context_{sockets_, reporter_};
    testing::RecordingMainWindowView windowView_;
    testing::ManualTimerService windowTimers_;
    MainWindow window_{context_, windowView_, windowTimers_};
    testing::ManualTimerService pageTimers_;
    StepPage page_{context_, pageTimers_};
    testing::RecordingStepPageView view_;
    int ticks_ = 0;
};

TEST_F(StepRunAgainstSimulator, ContinuousRunShootsEveryFrameOfAShortMove) {
    page_.UploadMoveRange();
    ASSERT_EQ(view_.moveLength, "3");
    page_.ContinuousClicked(true);
    page_.CameraClicked(0, true);
    page_.SettingTextChanged(StepSetting::FramesPerTake, "2");
    page_.SettingTextChanged(StepSetting::PauseBeforeTake, "0.25");
    window_.StatusPoll();

    page_.sequencer().StartStepping();
    for (int limit = 0; limit < 2000 && pageTimers_.isRunning(kStepTimerId); ++limit) {
        tick();
    }

    EXPECT_FALSE(pageTimers_.isRunning(kStepTimerId));
    EXPECT_THAT(reporter_.boxes, ElementsAre("Done"));
    EXPECT_EQ(reporter_.lastStatus(), "Shot up to frame 3");
    EXPECT_EQ(view_.stepStatus, "Going to frame 3");
    std::vector<std::string> camera{"ForwardRun", "Stop"};
    std::vector<std::string> other{"ForwardRun", "Stop"};
    for (const std::string frame : {"0", "1", "2"}) {
        camera.insert(camera.end(), {"GotoFrame " + frame, "Goto", "Expose", "Expose"});
        other.insert(other.end(), {"GotoFrame " + frame, "Goto"});
    }
    for (std::vector<std::string>* commands : {&camera, &other}) {
        commands->insert(commands->end(), {"GotoFrame 3", "Goto"});
    }
    EXPECT_THAT(commands_.of(0), ElementsAreArray(camera));
    EXPECT_THAT(commands_.of(1), ElementsAreArray(other));
    EXPECT_EQ(server_->unitState(1)->frame, 3.0f);
}

}  // namespace
}  // namespace orvanta

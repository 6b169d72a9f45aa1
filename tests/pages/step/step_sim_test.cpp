#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "pages/step/step_page.h"
#include "tests/pages/step/recording_step_page_view.h"
#include "tests/support/console_rig.h"
#include "tests/support/simulated_units.h"
#include "unitlink/posix_socket_layer.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr int kUnits = 2;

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
        ASSERT_TRUE(sim_.start());
        ASSERT_TRUE(sim_.connect(rig_.context, kUnits));
        page_.InitialiseView(view_, 624);
    }

    void TearDown() override { testing::CloseUnitSockets(rig_.context); }

    sim::SimConfig loggedShortMoves() {
        sim::SimConfig config;
        config.units = kUnits;
        config.unit.moveEnd = 3.0f;
        config.commandLog = [this](const std::string& line) { commands_.add(line); };
        return config;
    }

    void tick() {
        sim_.clock.advance(125ms);
        if (++ticks_ % 4 == 0) {
            rig_.window.StatusPoll();
        }
        page_.sequencer().onTimer(kStepTimerId);
    }

    SimCommandLog commands_;
    testing::SimulatedUnits sim_{loggedShortMoves()};
    PosixSocketLayer sockets_;
    testing::ConsoleRig rig_{sockets_};
    testing::ManualTimerService pageTimers_;
    StepPage page_{rig_.context, pageTimers_};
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
    rig_.window.StatusPoll();

    page_.sequencer().StartStepping();
    for (int limit = 0; limit < 2000 && pageTimers_.isRunning(kStepTimerId); ++limit) {
        tick();
    }

    EXPECT_FALSE(pageTimers_.isRunning(kStepTimerId));
    EXPECT_THAT(rig_.reporter.boxes, ElementsAre("Done"));
    EXPECT_EQ(rig_.reporter.lastStatus(), "Shot up to frame 3");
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
    EXPECT_EQ(sim_.server.unitState(1)->frame, 3.0f);
}

}  // namespace
}  // namespace orvanta

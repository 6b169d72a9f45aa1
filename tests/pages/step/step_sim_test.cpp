/*
 * Shoots a short move through the Step page and checks what two simulated rigs received. Settings
 * enter through the page's own handlers, StartStepping begins the run, and each tick moves the
 * simulated clock, polls when due and fires the step timer. The simulator's log is then reduced to
 * plain commands and compared for a unit with a camera and one without.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "pages/step/step_page.h"
#include "tests/pages/step/recording_step_page_view.h"
#include "tests/support/console_on_simulator.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr int kUnits = 2;

// A unit's commands as the simulator logged them, without the status poll and the version
// check: "GotoFrame 2" for a goto target, other commands by name, an error reply with " error N".
std::vector<std::string> CommandsWithoutQueries(const std::vector<std::string>& lines) {
    std::vector<std::string> commands;
    for (const std::string& line : lines) {
        std::istringstream fields(line);
        std::string word, code, name, value, arrow, error;
        int unitNumber = 0;
        // The line is split at white space and word takes the pieces that are not needed. The
        // error field keeps its trailing comma, so success reads "0," and a failure loses its last
        // character before it is added.
        fields >> word >> unitNumber >> code >> name >> word >> value >> arrow >> word >> error;
        // Matches the queries only: "Goto" and "GotoFrame" start with "Got" and are kept.
        if (name.starts_with("Get")) {
            continue;
        }
        std::string entry = name;
        if (name == "GotoFrame") {
            entry.append(" ").append(value);
        }
        if (error != "0,") {
            entry += " error " + error.substr(0, error.size() - 1);
        }
        commands.push_back(entry);
    }
    return commands;
}

// The Step page and the supervisor's status poll over real sockets, against simulated rigs
// whose clock moves 125 ms with every step tick; the poll runs every fourth tick, as its 500 ms
// timer would.
class StepRunAgainstSimulator : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(console_.start());
        ASSERT_TRUE(console_.openUnits(kUnits));
        page_.InitialiseView(view_, 624);
    }

    static sim::SimConfig shortMoves() {
        sim::SimConfig config;
        config.units = kUnits;
        config.unit.moveEnd = 3.0f;
        return config;
    }

    // The clock moves first, so the poll and the step handler both see the new time. Polling
    // before the handler lets a tick that has both act on fresh run states.
    void tick() {
        console_.sim.clock.advance(125ms);
        if (++ticks_ % 4 == 0) {
            console_.poll();
        }
        page_.sequencer().onTimer(kStepTimerId);
        ASSERT_TRUE(console_.settle());
    }

    // Order matters here: harness_ refers into console_, and page_ is built from harness_ and
    // pageTimers_, so those must come first.
    test_support::ConsoleOnSimulator console_{shortMoves()};
    test_support::ConsoleHarness& harness_ = console_.harness;
    test_support::ManualTimerService pageTimers_;
    StepPage page_{harness_.context, harness_.supervisor, pageTimers_};
    test_support::RecordingStepPageView view_;
    int ticks_ = 0;
};

TEST_F(StepRunAgainstSimulator, ContinuousRunShootsEveryFrameOfAShortMove) {
    page_.UploadMoveRange();
    ASSERT_TRUE(console_.settle());
    ASSERT_EQ(view_.moveLength, "3");
    page_.ContinuousClicked(true);
    page_.CameraClicked(0, true);
    page_.SettingTextChanged(StepSetting::FramesPerTake, "2");
    page_.SettingTextChanged(StepSetting::PauseBeforeTake, "0.25");
    // The sequencer refuses to start with units that have not been polled, so their run states are
    // fetched first.
    console_.poll();

    page_.sequencer().StartStepping();
    ASSERT_TRUE(console_.settle());
    // The run is over once the step timer stops; the limit keeps a stalled run from looping
    // forever.
    for (int limit = 0; limit < 2000 && pageTimers_.isRunning(kStepTimerId); ++limit) {
        tick();
    }

    EXPECT_FALSE(pageTimers_.isRunning(kStepTimerId));
    EXPECT_THAT(harness_.reporter.boxes, ElementsAre("Done"));
    EXPECT_EQ(harness_.reporter.lastStatus(), "Shot up to frame 3");
    EXPECT_EQ(view_.stepStatus, "Done");
    std::vector<std::string> camera{"ForwardRun", "Stop"};
    std::vector<std::string> other{"ForwardRun", "Stop"};
    for (const std::string frame : {"0", "1", "2"}) {
        // Two frames per take give unit 0 two Expose commands on each of frames 0 to 2. Frame 3 is
        // the end and is only moved to.
        camera.insert(camera.end(), {"GotoFrame " + frame, "Goto", "Expose", "Expose"});
        other.insert(other.end(), {"GotoFrame " + frame, "Goto"});
    }
    for (std::vector<std::string>* commands : {&camera, &other}) {
        commands->insert(commands->end(), {"GotoFrame 3", "Goto"});
    }
    EXPECT_THAT(CommandsWithoutQueries(console_.commandsTakenBy(0)), ElementsAreArray(camera));
    EXPECT_THAT(CommandsWithoutQueries(console_.commandsTakenBy(1)), ElementsAreArray(other));
    EXPECT_EQ(console_.sim.server.unitState(1)->frame, 3.0f);
}

}  // namespace
}  // namespace orvanta

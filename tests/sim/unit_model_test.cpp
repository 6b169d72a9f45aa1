#include "sim/unit_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/sim/sim_test_client.h"
#include "unitlink/unit_table.h"

namespace orvanta::sim {
namespace {

using namespace std::chrono_literals;
using testing::Request;
namespace rs = run_state;

constexpr std::int16_t kIdle = 0;
constexpr std::int16_t kHhbTwo = 2;

// A unit with the default settings (move 0..250, 25 fps at full speed, speed 0.5, so runs and
// gotos cover 12.5 frames a second), driven through commands at a time of the test's choosing.
class UnitAtWork : public ::testing::Test {
protected:
    CommandFrame send(std::uint16_t major, std::uint16_t minor, float value = 0.0f) {
        return unit_.answer(Request(major, minor, value), now_);
    }
    void wait(SimDuration step) { now_ += step; }
    std::int16_t status() { return static_cast<std::int16_t>(send(3, 1).param); }
    float frame() { return send(3, 6).values[0]; }

    SimTime now_{};
    UnitModel unit_{UnitSettings{}, now_};
};

// --- command x state -> reply and next state ---

struct Transition {
    const char* name;
    std::int16_t from;
    std::uint16_t major;
    std::uint16_t minor;
    float value;
    std::int16_t error;
    std::int16_t to;
};

class CommandInState : public UnitAtWork, public ::testing::WithParamInterface<Transition> {};

// Every row starts from a unit placed at frame 100 with nothing loaded (goto target 0), so a
// motion state is mid-way and a refused command would show in the frame or the state.
TEST_P(CommandInState, RepliesAndMovesOnAsTheTableSays) {
    const Transition& row = GetParam();
    unit_.place(row.from, 100.0f, now_);
    const UnitSnapshot before = unit_.snapshot();

    const CommandFrame reply = send(row.major, row.minor, row.value);

    EXPECT_EQ(reply.magic, kFrameMagic);
    EXPECT_EQ(reply.major, row.major);
    EXPECT_EQ(reply.minor, row.minor);
    EXPECT_GE(reply.count, 1);
    EXPECT_EQ(reply.error, row.error);
    EXPECT_EQ(unit_.snapshot().runState, row.to);
    if (row.error != protocol::error_code::kNone) {
        EXPECT_EQ(unit_.snapshot(), before) << "a refused command changes nothing";
    }
}

constexpr std::int16_t kOk = protocol::error_code::kNone;
constexpr std::int16_t kIllegal = protocol::error_code::kIllegalRunState;

const Transition kTransitions[] = {
    // idle
    {"Idle_Stop", kIdle, 1, 0, 0, kOk, rs::kStopping},
    {"Idle_Shoot", kIdle, 1, 1, 0, kIllegal, kIdle},
    {"Idle_ForwardRun", kIdle, 1, 2, 0, kOk, rs::kGoingTo},
    {"Idle_BackwardRun", kIdle, 1, 3, 0, kOk, rs::kGoingTo},
    {"Idle_Goto", kIdle, 1, 5, 0, kIllegal, kIdle},
    {"Idle_BrowseMode", kIdle, 1, 6, 0, kOk, rs::kBrowsing},
    {"Idle_Expose", kIdle, 1, 9, 0, kOk, rs::kExposing},
    {"Idle_GotoFrame", kIdle, 2, 0, 50, kOk, rs::kGotoReady},
    {"Idle_GetGotoTime", kIdle, 2, 10, 0, kIllegal, kIdle},
    {"Idle_BrowseSpeedIgnored", kIdle, 6, 6, 0.5f, kOk, kIdle},
    {"Idle_SetSpeed", kIdle, 6, 5, 1, kOk, kIdle},
    {"Idle_GetVersion", kIdle, 0, 0, 0, kOk, kIdle},
    {"Idle_GetMoveEnd", kIdle, 5, 13, 0, kOk, kIdle},
    {"Idle_UnknownMinor", kIdle, 1, 4, 0, protocol::error_code::kBadMinor, kIdle},
    {"Idle_UnknownMinorOfQueries", kIdle, 3, 2, 0, protocol::error_code::kBadMinor, kIdle},
    {"Idle_UnknownMajor", kIdle, 4, 0, 0, protocol::error_code::kBadMajor, kIdle},
    {"Idle_MajorBeyondAll", kIdle, 0xFFFF, 1, 0, protocol::error_code::kBadMajor, kIdle},
    // the other hand-held-box states are idle too
    {"Hhb2_ForwardRun", kHhbTwo, 1, 2, 0, kOk, rs::kGoingTo},
    {"Hhb2_GotoFrame", kHhbTwo, 2, 0, 50, kOk, rs::kGotoReady},
    {"Hhb2_BrowseMode", kHhbTwo, 1, 6, 0, kOk, rs::kBrowsing},
    {"Hhb2_Expose", kHhbTwo, 1, 9, 0, kOk, rs::kExposing},
    // goto ready
    {"GotoReady_Goto", rs::kGotoReady, 1, 5, 0, kOk, rs::kGoingTo},
    {"GotoReady_GetGotoTime", rs::kGotoReady, 2, 10, 0, kOk, rs::kGotoReady},
    {"GotoReady_GotoFrame", rs::kGotoReady, 2, 0, 50, kIllegal, rs::kGotoReady},
    {"GotoReady_ForwardRun", rs::kGotoReady, 1, 2, 0, kIllegal, rs::kGotoReady},
    {"GotoReady_BackwardRun", rs::kGotoReady, 1, 3, 0, kIllegal, rs::kGotoReady},
    {"GotoReady_BrowseMode", rs::kGotoReady, 1, 6, 0, kIllegal, rs::kGotoReady},
    {"GotoReady_Expose", rs::kGotoReady, 1, 9, 0, kIllegal, rs::kGotoReady},
    {"GotoReady_Shoot", rs::kGotoReady, 1, 1, 0, kIllegal, rs::kGotoReady},
    {"GotoReady_Stop", rs::kGotoReady, 1, 0, 0, kOk, rs::kStopping},
    // shoot ready
    {"ShootReady_Shoot", rs::kShootReady, 1, 1, 0, kOk, rs::kPrerolling},
    {"ShootReady_ForwardRun", rs::kShootReady, 1, 2, 0, kIllegal, rs::kShootReady},
    {"ShootReady_Goto", rs::kShootReady, 1, 5, 0, kIllegal, rs::kShootReady},
    {"ShootReady_GotoFrame", rs::kShootReady, 2, 0, 50, kIllegal, rs::kShootReady},
    {"ShootReady_BrowseMode", rs::kShootReady, 1, 6, 0, kIllegal, rs::kShootReady},
    {"ShootReady_Stop", rs::kShootReady, 1, 0, 0, kOk, rs::kStopping},
    // going to
    {"GoingTo_ForwardRun", rs::kGoingTo, 1, 2, 0, kIllegal, rs::kGoingTo},
    {"GoingTo_Goto", rs::kGoingTo, 1, 5, 0, kIllegal, rs::kGoingTo},
    {"GoingTo_GotoFrame", rs::kGoingTo, 2, 0, 50, kIllegal, rs::kGoingTo},
    {"GoingTo_GetGotoTime", rs::kGoingTo, 2, 10, 0, kIllegal, rs::kGoingTo},
    {"GoingTo_BrowseMode", rs::kGoingTo, 1, 6, 0, kIllegal, rs::kGoingTo},
    {"GoingTo_Expose", rs::kGoingTo, 1, 9, 0, kIllegal, rs::kGoingTo},
    {"GoingTo_BrowseSpeedIgnored", rs::kGoingTo, 6, 6, 1, kOk, rs::kGoingTo},
    {"GoingTo_Stop", rs::kGoingTo, 1, 0, 0, kOk, rs::kStopping},
    // prerolling and running
    {"Prerolling_Shoot", rs::kPrerolling, 1, 1, 0, kIllegal, rs::kPrerolling},
    {"Prerolling_Stop", rs::kPrerolling, 1, 0, 0, kOk, rs::kStopping},
    {"Running_Shoot", rs::kRunning, 1, 1, 0, kIllegal, rs::kRunning},
    {"Running_ForwardRun", rs::kRunning, 1, 2, 0, kIllegal, rs::kRunning},
    {"Running_GotoFrame", rs::kRunning, 2, 0, 50, kIllegal, rs::kRunning},
    {"Running_BrowseMode", rs::kRunning, 1, 6, 0, kIllegal, rs::kRunning},
    {"Running_Expose", rs::kRunning, 1, 9, 0, kIllegal, rs::kRunning},
    {"Running_Stop", rs::kRunning, 1, 0, 0, kOk, rs::kStopping},
    // stopping
    {"Stopping_ForwardRun", rs::kStopping, 1, 2, 0, kIllegal, rs::kStopping},
    {"Stopping_GotoFrame", rs::kStopping, 2, 0, 50, kIllegal, rs::kStopping},
    {"Stopping_BrowseMode", rs::kStopping, 1, 6, 0, kIllegal, rs::kStopping},
    {"Stopping_Stop", rs::kStopping, 1, 0, 0, kOk, rs::kStopping},
    // browsing
    {"Browsing_BrowseMode", rs::kBrowsing, 1, 6, 0, kOk, rs::kBrowsing},
    {"Browsing_BrowseSpeed", rs::kBrowsing, 6, 6, -0.5f, kOk, rs::kBrowsing},
    {"Browsing_ForwardRun", rs::kBrowsing, 1, 2, 0, kIllegal, rs::kBrowsing},
    {"Browsing_GotoFrame", rs::kBrowsing, 2, 0, 50, kIllegal, rs::kBrowsing},
    {"Browsing_Goto", rs::kBrowsing, 1, 5, 0, kIllegal, rs::kBrowsing},
    {"Browsing_Expose", rs::kBrowsing, 1, 9, 0, kIllegal, rs::kBrowsing},
    {"Browsing_Shoot", rs::kBrowsing, 1, 1, 0, kIllegal, rs::kBrowsing},
    {"Browsing_Stop", rs::kBrowsing, 1, 0, 0, kOk, rs::kStopping},
    // exposing
    {"Exposing_Expose", rs::kExposing, 1, 9, 0, kIllegal, rs::kExposing},
    {"Exposing_ForwardRun", rs::kExposing, 1, 2, 0, kIllegal, rs::kExposing},
    {"Exposing_BrowseMode", rs::kExposing, 1, 6, 0, kIllegal, rs::kExposing},
    {"Exposing_Stop", rs::kExposing, 1, 0, 0, kOk, rs::kStopping},
};

INSTANTIATE_TEST_SUITE_P(Table, CommandInState, ::testing::ValuesIn(kTransitions),
                         [](const auto& info) { return std::string(info.param.name); });

// --- what the replies carry ---

TEST_F(UnitAtWork, QueriesAnswerInValueZeroAndStatusInParam) {
    unit_.place(rs::kBrowsing, 42.5f, now_);
    EXPECT_EQ(send(0, 0).values[0], 1.10f);
    EXPECT_EQ(send(5, 12).values[0], 0.0f);
    EXPECT_EQ(send(5, 13).values[0], 250.0f);
    EXPECT_EQ(send(3, 6).values[0], 42.5f);
    EXPECT_EQ(send(3, 1).param, rs::kBrowsing);
    EXPECT_EQ(send(3, 6).param, 0) << "only GetStatus carries the run state";
}

TEST_F(UnitAtWork, SettingsShapeTheAnswers) {
    UnitSettings settings;
    settings.version = 1.07f;
    settings.moveStart = 10.0f;
    settings.moveEnd = 90.0f;
    UnitModel unit(settings, now_);
    EXPECT_EQ(unit.answer(Request(0, 0), now_).values[0], 1.07f);
    EXPECT_EQ(unit.answer(Request(5, 12), now_).values[0], 10.0f);
    EXPECT_EQ(unit.answer(Request(5, 13), now_).values[0], 90.0f);
    EXPECT_EQ(unit.answer(Request(3, 6), now_).values[0], 10.0f) << "a unit starts at the start";
}

TEST_F(UnitAtWork, WrongMagicIsABadMajorAndChangesNothing) {
    CommandFrame request = Request(1, 2);
    request.magic = 0x1234;
    const CommandFrame reply = unit_.answer(request, now_);
    EXPECT_EQ(reply.magic, kFrameMagic);
    EXPECT_EQ(reply.error, protocol::error_code::kBadMajor);
    EXPECT_EQ(status(), kIdle);
}

// --- values a unit cannot use ---

TEST_F(UnitAtWork, GotoTargetMustBeAFrameOfTheMove) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    EXPECT_EQ(send(2, 0, nan).error, protocol::error_code::kNotDone);
    EXPECT_EQ(send(2, 0, infinity).error, protocol::error_code::kNotDone);
    EXPECT_EQ(send(2, 0, 250.5f).error, protocol::error_code::kEndOfData);
    EXPECT_EQ(send(2, 0, -0.5f).error, protocol::error_code::kEndOfData);
    CommandFrame withoutValue = Request(2, 0, 50.0f);
    withoutValue.count = 0;
    EXPECT_EQ(unit_.answer(withoutValue, now_).error, protocol::error_code::kNotDone);
    EXPECT_EQ(status(), kIdle);
    EXPECT_EQ(unit_.snapshot().gotoTarget, 0.0f);

    EXPECT_EQ(send(2, 0, 250.0f).error, kOk) << "the last frame is in the move";
}

TEST_F(UnitAtWork, SpeedsAreKeptWithinWhatARigCanDo) {
    EXPECT_EQ(send(6, 5, std::numeric_limits<float>::quiet_NaN()).error, protocol::error_code::kNotDone);
    EXPECT_EQ(unit_.snapshot().speed, 0.5f);
    send(6, 5, 1.5f);
    EXPECT_EQ(unit_.snapshot().speed, 1.0f);
    send(6, 5, -0.2f);
    EXPECT_EQ(unit_.snapshot().speed, 0.0f);

    send(1, 6);
    EXPECT_EQ(send(6, 6, std::numeric_limits<float>::infinity()).error, protocol::error_code::kNotDone);
    send(6, 6, -7.0f);
    EXPECT_EQ(unit_.snapshot().browseSpeed, -1.0f);
}

// --- the unit in motion ---

TEST_F(UnitAtWork, ForwardRunGoesToTheStartThenShootRunsTheWholeMove) {
    unit_.place(kIdle, 100.0f, now_);
    send(1, 2);
    wait(4s);
    EXPECT_EQ(status(), rs::kGoingTo);
    EXPECT_EQ(frame(), 50.0f);
    wait(4s);
    EXPECT_EQ(status(), rs::kShootReady);
    EXPECT_EQ(frame(), 0.0f);

    send(1, 1);
    wait(499ms);
    EXPECT_EQ(status(), rs::kPrerolling);
    wait(1ms);
    EXPECT_EQ(status(), rs::kRunning);
    wait(10s);
    EXPECT_EQ(frame(), 125.0f);
    wait(10s);
    EXPECT_EQ(status(), rs::kStopping);
    EXPECT_EQ(frame(), 250.0f);
    wait(200ms);
    EXPECT_EQ(status(), kIdle);
    EXPECT_EQ(frame(), 250.0f);
}

TEST_F(UnitAtWork, BackwardRunGoesToTheEndAndShootsBackToTheStart) {
    send(1, 3);
    wait(20s);
    EXPECT_EQ(status(), rs::kShootReady);
    EXPECT_EQ(frame(), 250.0f);
    send(1, 1);
    wait(500ms + 10s);
    EXPECT_EQ(frame(), 125.0f);
}

TEST_F(UnitAtWork, OneLongWaitPassesThroughEveryStateInTurn) {
    unit_.place(kIdle, 100.0f, now_);
    send(1, 2);
    EXPECT_EQ(send(1, 1).error, kIllegal) << "still going to the start";
    wait(1h);
    ASSERT_EQ(status(), rs::kShootReady);
    send(1, 1);
    wait(1h);
    EXPECT_EQ(status(), kIdle);
    EXPECT_EQ(frame(), 250.0f);
}

TEST_F(UnitAtWork, GotoLandsExactlyOnAnAwkwardTarget) {
    const float target = 33.3f;
    send(6, 5, 0.37f);
    send(2, 0, target);
    send(1, 5);
    for (int tick = 0; tick < 100 && status() == rs::kGoingTo; ++tick) {
        EXPECT_LT(frame(), target) << "never past the target while going to it";
        wait(125ms);
    }
    EXPECT_EQ(status(), kIdle);
    EXPECT_EQ(frame(), target);
}

TEST_F(UnitAtWork, GotoTimeFollowsTheSpeed) {
    send(2, 0, 100.0f);
    EXPECT_EQ(send(2, 10).values[0], 8.0f);
    send(6, 5, 1.0f);
    EXPECT_EQ(send(2, 10).values[0], 4.0f);
    send(6, 5, 0.0f);
    EXPECT_TRUE(std::isinf(send(2, 10).values[0])) << "at speed 0 it never arrives";
}

TEST_F(UnitAtWork, SpeedChangedMidGotoTakesEffectFromThen) {
    send(2, 0, 100.0f);
    send(1, 5);
    wait(4s);
    send(6, 5, 1.0f);
    wait(1s);
    EXPECT_EQ(frame(), 75.0f);
    send(6, 5, 0.0f);
    wait(1h);
    EXPECT_EQ(status(), rs::kGoingTo);
    EXPECT_EQ(frame(), 75.0f);
}

TEST_F(UnitAtWork, GotoToWhereTheUnitStandsEndsAtOnce) {
    send(2, 0, 0.0f);
    EXPECT_EQ(send(2, 10).values[0], 0.0f);
    send(1, 5);
    EXPECT_EQ(status(), kIdle);
}

TEST_F(UnitAtWork, StopEndsMotionWhereItIs) {
    send(2, 0, 100.0f);
    send(1, 5);
    wait(2s);
    send(1, 0);
    wait(199ms);
    EXPECT_EQ(status(), rs::kStopping);
    wait(1ms);
    EXPECT_EQ(status(), kIdle);
    wait(10s);
    EXPECT_EQ(frame(), 25.0f);
}

TEST_F(UnitAtWork, BrowsingMovesAtTheBrowseSpeedUntilTheNextOne) {
    unit_.place(kIdle, 100.0f, now_);
    send(1, 6);
    wait(1s);
    EXPECT_EQ(frame(), 100.0f) << "browse mode starts standing still";
    send(6, 6, 0.4f);
    wait(1s);
    EXPECT_EQ(frame(), 110.0f);
    send(6, 6, -1.0f);
    wait(2s);
    EXPECT_EQ(frame(), 60.0f);
    send(6, 6, 0.0f);
    wait(1s);
    EXPECT_EQ(frame(), 60.0f);
}

TEST_F(UnitAtWork, BrowsingStopsAtTheEndsOfTheMove) {
    send(1, 6);
    send(6, 6, -1.0f);
    wait(1s);
    EXPECT_EQ(frame(), 0.0f);
    send(6, 6, 1.0f);
    wait(1h);
    EXPECT_EQ(frame(), 250.0f);
    EXPECT_EQ(status(), rs::kBrowsing);
}

TEST_F(UnitAtWork, BrowseSpeedOutsideBrowseModeIsForgotten) {
    send(6, 6, 1.0f);
    send(1, 6);
    wait(1s);
    EXPECT_EQ(frame(), 0.0f);
}

TEST_F(UnitAtWork, ExposureEndsInTheIdleStateItBeganIn) {
    unit_.place(kHhbTwo, 0.0f, now_);
    send(1, 9);
    wait(299ms);
    EXPECT_EQ(status(), rs::kExposing);
    wait(1ms);
    EXPECT_EQ(status(), kHhbTwo);
}

TEST_F(UnitAtWork, PlacedRunningUnitRunsOnToTheEnd) {
    unit_.place(rs::kRunning, 40.0f, now_);
    wait(1s);
    EXPECT_EQ(status(), rs::kRunning);
    EXPECT_EQ(frame(), 52.5f);
}

TEST_F(UnitAtWork, PlacedGoingToUnitHeadsForItsLoadedTarget) {
    send(2, 0, 80.0f);
    unit_.place(rs::kGoingTo, 70.0f, now_);
    wait(1s);
    EXPECT_EQ(status(), kIdle);
    EXPECT_EQ(frame(), 80.0f);
}

}  // namespace
}  // namespace orvanta::sim

/*
 * Drives a simulated unit with command frames and checks its replies, run states and frame
 * position against a clock that the test moves by hand. A table of state, command and expected
 * outcome feeds one parameterised test; the fixture tests after it follow replies, unusable values
 * and whole moves through time. The model is told the time only through its constructor, place and
 * answer, so a wait has no effect on it until the next command is sent. Expected positions are
 * speed times 25 frames a second times the seconds waited, and they are compared exactly.
 */
#include "sim/unit_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "protocol/protocol.h"
#include "tests/sim/sim_test_client.h"

namespace orvanta::sim {
namespace {

using namespace std::chrono_literals;
using test_support::Request;
namespace cc = protocol::command_code;
namespace rs = protocol::run_state;

constexpr std::int16_t kIdle = rs::kHhbFirst;
constexpr std::int16_t kHhbTwo = rs::kHhbLast;

// A unit with the default settings (move 0..250, 25 fps at full speed, speed 0.5, so runs and
// gotos cover 12.5 frames a second), driven through commands at a time of the test's choosing.
class UnitAtWork : public ::testing::Test {
protected:
    // Stamps the command with now_, so sends with no wait between them all happen at the same
    // instant.
    CommandFrame send(protocol::CommandCode command, float value = 0.0f) {
        return unit_.answer(Request(command, value), now_);
    }
    // Moves the test's clock alone; the model hears of it with the next send. snapshot() takes no
    // time, so after a wait it cannot show the motion until a command such as status() or frame()
    // has been answered.
    void wait(SimDuration step) { now_ += step; }
    // The run state travels in param rather than in values, and is cast back to the signed type
    // that the run states have in this test.
    std::int16_t status() { return static_cast<std::int16_t>(send(cc::kGetStatus).param); }
    float frame() { return send(cc::kGetFrame).values[0]; }

    SimTime now_{};
    // Built from now_, which therefore has to stay declared above it: members are initialised in
    // declaration order.
    UnitModel unit_{UnitSettings{}, now_};
};

// --- command x state -> reply and next state ---

struct Transition {
    // Becomes the suffix of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    std::int16_t from;
    protocol::CommandCode command;
    float value;
    std::int16_t error;
    // For a refused command this has to equal from, because the test then also compares the whole
    // snapshot with the one taken before.
    std::int16_t to;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in a
// failure; without it the row would appear as raw bytes.
void PrintTo(const Transition& row, std::ostream* out) {
    *out << row.name;
}

// Adds the parameter interface to the shared fixture, so the table rows use the same send and
// clock as the TEST_F tests, which take no parameter.
class CommandInState : public UnitAtWork, public ::testing::WithParamInterface<Transition> {};

// Every row starts from a unit placed at frame 100 with nothing loaded (goto target 0), so a
// motion state is mid-way and a refused command would show in the frame or the state.
TEST_P(CommandInState, RepliesAndMovesOnAsTheTableSays) {
    const Transition& row = GetParam();
    unit_.place(row.from, 100.0f, now_);
    // Taken after place and at the same now_ as the command, so motion cannot account for a
    // difference between the two snapshots; the command alone can.
    const UnitSnapshot before = unit_.snapshot();

    const CommandFrame reply = send(row.command, row.value);

    EXPECT_EQ(reply.magic, kFrameMagic);
    EXPECT_EQ(reply.major, row.command.major);
    EXPECT_EQ(reply.minor, row.command.minor);
    // Holds for refusals as well: the reply counts at least one value whatever its error.
    EXPECT_GE(reply.count, 1);
    EXPECT_EQ(reply.error, row.error);
    EXPECT_EQ(unit_.snapshot().runState, row.to);
    if (row.error != protocol::error_code::kNone) {
        EXPECT_EQ(unit_.snapshot(), before) << "a refused command changes nothing";
    }
}

constexpr std::int16_t kOk = protocol::error_code::kNone;
constexpr std::int16_t kIllegal = protocol::error_code::kIllegalRunState;
constexpr std::int16_t kBadMinor = protocol::error_code::kBadMinor;
constexpr std::int16_t kBadMajor = protocol::error_code::kBadMajor;

// Codes the unit has no command at: a free minor beside Stop and beside GetStatus, a major
// with no commands between the known ones, and the highest major a frame can carry.
constexpr protocol::CommandCode kNoCommandInTheRunGroup{cc::kStop.major, 4};
constexpr protocol::CommandCode kNoCommandInTheQueryGroup{cc::kGetStatus.major, 2};
constexpr protocol::CommandCode kNoCommandGroup{4, 0};
constexpr protocol::CommandCode kLastPossibleGroup{0xFFFF, 1};

// The table separates three refusals: a known command in the wrong state, an unknown minor and an
// unknown major. A kOk row whose state stays the same is an accepted command that starts no
// motion, such as a browse speed sent while idle. Starting at frame 100 matters for the motion
// rows: with target 0 the trip takes 100 / 12.5 = 8 seconds, so the unit is still in kGoingTo when
// the reply is checked, whereas from frame 0 it would have arrived at once.
const Transition kTransitions[] = {
    // idle
    {"Idle_Stop", kIdle, cc::kStop, 0, kOk, rs::kStopping},
    {"Idle_Shoot", kIdle, cc::kShoot, 0, kIllegal, kIdle},
    {"Idle_ForwardRun", kIdle, cc::kForwardRun, 0, kOk, rs::kGoingTo},
    {"Idle_BackwardRun", kIdle, cc::kBackwardRun, 0, kOk, rs::kGoingTo},
    {"Idle_Goto", kIdle, cc::kGoto, 0, kIllegal, kIdle},
    {"Idle_BrowseMode", kIdle, cc::kBrowseMode, 0, kOk, rs::kBrowsing},
    {"Idle_Expose", kIdle, cc::kExpose, 0, kOk, rs::kExposing},
    {"Idle_GotoFrame", kIdle, cc::kGotoFrame, 50, kOk, rs::kGotoReady},
    {"Idle_GetGotoTime", kIdle, cc::kGetGotoTime, 0, kIllegal, kIdle},
    {"Idle_BrowseSpeedIgnored", kIdle, cc::kBrowseSpeed, 0.5f, kOk, kIdle},
    {"Idle_SetSpeed", kIdle, cc::kSetSpeed, 1, kOk, kIdle},
    {"Idle_GetVersion", kIdle, cc::kGetVersion, 0, kOk, kIdle},
    {"Idle_GetMoveEnd", kIdle, cc::kGetMoveEnd, 0, kOk, kIdle},
    {"Idle_UnknownMinor", kIdle, kNoCommandInTheRunGroup, 0, kBadMinor, kIdle},
    {"Idle_UnknownMinorOfQueries", kIdle, kNoCommandInTheQueryGroup, 0, kBadMinor, kIdle},
    {"Idle_UnknownMajor", kIdle, kNoCommandGroup, 0, kBadMajor, kIdle},
    {"Idle_MajorBeyondAll", kIdle, kLastPossibleGroup, 0, kBadMajor, kIdle},
    // the other hand-held-box states are idle too
    {"Hhb2_ForwardRun", kHhbTwo, cc::kForwardRun, 0, kOk, rs::kGoingTo},
    {"Hhb2_GotoFrame", kHhbTwo, cc::kGotoFrame, 50, kOk, rs::kGotoReady},
    {"Hhb2_BrowseMode", kHhbTwo, cc::kBrowseMode, 0, kOk, rs::kBrowsing},
    {"Hhb2_Expose", kHhbTwo, cc::kExpose, 0, kOk, rs::kExposing},
    // goto ready
    {"GotoReady_Goto", rs::kGotoReady, cc::kGoto, 0, kOk, rs::kGoingTo},
    {"GotoReady_GetGotoTime", rs::kGotoReady, cc::kGetGotoTime, 0, kOk, rs::kGotoReady},
    {"GotoReady_GotoFrame", rs::kGotoReady, cc::kGotoFrame, 50, kIllegal, rs::kGotoReady},
    {"GotoReady_ForwardRun", rs::kGotoReady, cc::kForwardRun, 0, kIllegal, rs::kGotoReady},
    {"GotoReady_BackwardRun", rs::kGotoReady, cc::kBackwardRun, 0, kIllegal, rs::kGotoReady},
    {"GotoReady_BrowseMode", rs::kGotoReady, cc::kBrowseMode, 0, kIllegal, rs::kGotoReady},
    {"GotoReady_Expose", rs::kGotoReady, cc::kExpose, 0, kIllegal, rs::kGotoReady},
    {"GotoReady_Shoot", rs::kGotoReady, cc::kShoot, 0, kIllegal, rs::kGotoReady},
    {"GotoReady_Stop", rs::kGotoReady, cc::kStop, 0, kOk, rs::kStopping},
    // shoot ready
    {"ShootReady_Shoot", rs::kShootReady, cc::kShoot, 0, kOk, rs::kPrerolling},
    {"ShootReady_ForwardRun", rs::kShootReady, cc::kForwardRun, 0, kIllegal, rs::kShootReady},
    {"ShootReady_Goto", rs::kShootReady, cc::kGoto, 0, kIllegal, rs::kShootReady},
    {"ShootReady_GotoFrame", rs::kShootReady, cc::kGotoFrame, 50, kIllegal, rs::kShootReady},
    {"ShootReady_BrowseMode", rs::kShootReady, cc::kBrowseMode, 0, kIllegal, rs::kShootReady},
    {"ShootReady_Stop", rs::kShootReady, cc::kStop, 0, kOk, rs::kStopping},
    // going to
    {"GoingTo_ForwardRun", rs::kGoingTo, cc::kForwardRun, 0, kIllegal, rs::kGoingTo},
    {"GoingTo_Goto", rs::kGoingTo, cc::kGoto, 0, kIllegal, rs::kGoingTo},
    {"GoingTo_GotoFrame", rs::kGoingTo, cc::kGotoFrame, 50, kIllegal, rs::kGoingTo},
    {"GoingTo_GetGotoTime", rs::kGoingTo, cc::kGetGotoTime, 0, kIllegal, rs::kGoingTo},
    {"GoingTo_BrowseMode", rs::kGoingTo, cc::kBrowseMode, 0, kIllegal, rs::kGoingTo},
    {"GoingTo_Expose", rs::kGoingTo, cc::kExpose, 0, kIllegal, rs::kGoingTo},
    {"GoingTo_BrowseSpeedIgnored", rs::kGoingTo, cc::kBrowseSpeed, 1, kOk, rs::kGoingTo},
    {"GoingTo_Stop", rs::kGoingTo, cc::kStop, 0, kOk, rs::kStopping},
    // prerolling and running
    {"Prerolling_Shoot", rs::kPrerolling, cc::kShoot, 0, kIllegal, rs::kPrerolling},
    {"Prerolling_Stop", rs::kPrerolling, cc::kStop, 0, kOk, rs::kStopping},
    {"Running_Shoot", rs::kRunning, cc::kShoot, 0, kIllegal, rs::kRunning},
    {"Running_ForwardRun", rs::kRunning, cc::kForwardRun, 0, kIllegal, rs::kRunning},
    {"Running_GotoFrame", rs::kRunning, cc::kGotoFrame, 50, kIllegal, rs::kRunning},
    {"Running_BrowseMode", rs::kRunning, cc::kBrowseMode, 0, kIllegal, rs::kRunning},
    {"Running_Expose", rs::kRunning, cc::kExpose, 0, kIllegal, rs::kRunning},
    {"Running_Stop", rs::kRunning, cc::kStop, 0, kOk, rs::kStopping},
    // stopping
    {"Stopping_ForwardRun", rs::kStopping, cc::kForwardRun, 0, kIllegal, rs::kStopping},
    {"Stopping_GotoFrame", rs::kStopping, cc::kGotoFrame, 50, kIllegal, rs::kStopping},
    {"Stopping_BrowseMode", rs::kStopping, cc::kBrowseMode, 0, kIllegal, rs::kStopping},
    {"Stopping_Stop", rs::kStopping, cc::kStop, 0, kOk, rs::kStopping},
    // browsing
    {"Browsing_BrowseMode", rs::kBrowsing, cc::kBrowseMode, 0, kOk, rs::kBrowsing},
    {"Browsing_BrowseSpeed", rs::kBrowsing, cc::kBrowseSpeed, -0.5f, kOk, rs::kBrowsing},
    {"Browsing_ForwardRun", rs::kBrowsing, cc::kForwardRun, 0, kIllegal, rs::kBrowsing},
    {"Browsing_GotoFrame", rs::kBrowsing, cc::kGotoFrame, 50, kIllegal, rs::kBrowsing},
    {"Browsing_Goto", rs::kBrowsing, cc::kGoto, 0, kIllegal, rs::kBrowsing},
    {"Browsing_Expose", rs::kBrowsing, cc::kExpose, 0, kIllegal, rs::kBrowsing},
    {"Browsing_Shoot", rs::kBrowsing, cc::kShoot, 0, kIllegal, rs::kBrowsing},
    {"Browsing_Stop", rs::kBrowsing, cc::kStop, 0, kOk, rs::kStopping},
    // exposing
    {"Exposing_Expose", rs::kExposing, cc::kExpose, 0, kIllegal, rs::kExposing},
    {"Exposing_ForwardRun", rs::kExposing, cc::kForwardRun, 0, kIllegal, rs::kExposing},
    {"Exposing_BrowseMode", rs::kExposing, cc::kBrowseMode, 0, kIllegal, rs::kExposing},
    {"Exposing_Stop", rs::kExposing, cc::kStop, 0, kOk, rs::kStopping},
};

INSTANTIATE_TEST_SUITE_P(Table, CommandInState, ::testing::ValuesIn(kTransitions),
                         [](const auto& row) { return std::string(row.param.name); });

// --- what the replies carry ---

TEST_F(UnitAtWork, QueriesAnswerInValueZeroAndStatusInParam) {
    // 42.5 has an exact binary form and lies inside the default move, so it can be compared
    // without a tolerance.
    unit_.place(rs::kBrowsing, 42.5f, now_);
    EXPECT_EQ(send(cc::kGetVersion).values[0], 1.10f);
    EXPECT_EQ(send(cc::kGetMoveStart).values[0], 0.0f);
    EXPECT_EQ(send(cc::kGetMoveEnd).values[0], 250.0f);
    EXPECT_EQ(send(cc::kGetFrame).values[0], 42.5f);
    EXPECT_EQ(send(cc::kGetStatus).param, rs::kBrowsing);
    EXPECT_EQ(send(cc::kGetFrame).param, 0) << "only GetStatus carries the run state";
}

TEST_F(UnitAtWork, SettingsShapeTheAnswers) {
    UnitSettings settings;
    settings.version = 1.07f;
    settings.moveStart = 10.0f;
    settings.moveEnd = 90.0f;
    // A model of its own, since the fixture's unit_ is already built with the defaults. The start
    // of 10 is not zero, so a unit that began at frame 0 whatever its settings would fail the last
    // check.
    UnitModel unit(settings, now_);
    EXPECT_EQ(unit.answer(Request(cc::kGetVersion), now_).values[0], 1.07f);
    EXPECT_EQ(unit.answer(Request(cc::kGetMoveStart), now_).values[0], 10.0f);
    EXPECT_EQ(unit.answer(Request(cc::kGetMoveEnd), now_).values[0], 90.0f);
    EXPECT_EQ(unit.answer(Request(cc::kGetFrame), now_).values[0], 10.0f)
        << "a unit starts at the start";
}

TEST_F(UnitAtWork, WrongMagicIsABadMajorAndChangesNothing) {
    // Built by hand because send() gives no access to the magic. An idle unit would answer
    // ForwardRun by entering kGoingTo, so the idle status afterwards shows that the command was
    // not acted on.
    CommandFrame request = Request(cc::kForwardRun);
    request.magic = 0x1234;
    const CommandFrame reply = unit_.answer(request, now_);
    EXPECT_EQ(reply.magic, kFrameMagic);
    EXPECT_EQ(reply.error, protocol::error_code::kBadMajor);
    EXPECT_EQ(status(), kIdle);
}

// --- values a unit cannot use ---

TEST_F(UnitAtWork, GotoTargetMustBeAFrameOfTheMove) {
    // Two refusals are told apart: a value that is no finite number, or is absent, gives kNotDone,
    // while a finite one outside 0..250 gives kEndOfData. NaN needs a check of its own because it
    // compares false with both ends of a range.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    EXPECT_EQ(send(cc::kGotoFrame, nan).error, protocol::error_code::kNotDone);
    EXPECT_EQ(send(cc::kGotoFrame, infinity).error, protocol::error_code::kNotDone);
    EXPECT_EQ(send(cc::kGotoFrame, 250.5f).error, protocol::error_code::kEndOfData);
    EXPECT_EQ(send(cc::kGotoFrame, -0.5f).error, protocol::error_code::kEndOfData);
    CommandFrame withoutValue = Request(cc::kGotoFrame, 50.0f);
    // The count decides whether a value is present, so the 50 the request was built with must not
    // be used.
    withoutValue.count = 0;
    EXPECT_EQ(unit_.answer(withoutValue, now_).error, protocol::error_code::kNotDone);
    EXPECT_EQ(status(), kIdle);
    EXPECT_EQ(unit_.snapshot().gotoTarget, 0.0f);

    // Has to come last: an accepted target leaves the unit in kGotoReady, where the table shows
    // that a further GotoFrame is refused with kIllegal.
    EXPECT_EQ(send(cc::kGotoFrame, 250.0f).error, kOk) << "the last frame is in the move";
}

TEST_F(UnitAtWork, SpeedsAreKeptWithinWhatARigCanDo) {
    // A value that is not finite is refused and leaves the speed at 0.5, but a finite one out of
    // range is accepted and clamped to 0..1: 1.5 becomes 1 and -0.2 becomes 0.
    EXPECT_EQ(send(cc::kSetSpeed, std::numeric_limits<float>::quiet_NaN()).error,
              protocol::error_code::kNotDone);
    EXPECT_EQ(unit_.snapshot().speed, 0.5f);
    send(cc::kSetSpeed, 1.5f);
    EXPECT_EQ(unit_.snapshot().speed, 1.0f);
    send(cc::kSetSpeed, -0.2f);
    EXPECT_EQ(unit_.snapshot().speed, 0.0f);

    // Browse mode has to be entered first, since a browse speed sent while idle is ignored. Its
    // range is signed, so -7 is clamped to -1 and not to 0.
    send(cc::kBrowseMode);
    EXPECT_EQ(send(cc::kBrowseSpeed, std::numeric_limits<float>::infinity()).error,
              protocol::error_code::kNotDone);
    send(cc::kBrowseSpeed, -7.0f);
    EXPECT_EQ(unit_.snapshot().browseSpeed, -1.0f);
}

// --- the unit in motion ---

TEST_F(UnitAtWork, ForwardRunGoesToTheStartThenShootRunsTheWholeMove) {
    // At 12.5 frames a second the 100 frames to the start take 8 seconds, so the first 4 seconds
    // end at frame 50 and the next 4 exactly at 0.
    unit_.place(kIdle, 100.0f, now_);
    send(cc::kForwardRun);
    wait(4s);
    EXPECT_EQ(status(), rs::kGoingTo);
    EXPECT_EQ(frame(), 50.0f);
    wait(4s);
    EXPECT_EQ(status(), rs::kShootReady);
    EXPECT_EQ(frame(), 0.0f);

    send(cc::kShoot);
    // Preroll lasts 500 ms. Checking at 499 and at 500 pins the boundary: at exactly 500 ms the
    // unit is already running.
    wait(499ms);
    EXPECT_EQ(status(), rs::kPrerolling);
    wait(1ms);
    EXPECT_EQ(status(), rs::kRunning);
    // The run is timed from the end of the preroll: 10 s x 12.5 = 125 frames, and 20 s cover all
    // 250. Reaching the end leads to kStopping for 200 ms and then to idle, with the frame held at
    // 250.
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
    // The unit starts at frame 0, so the trip to the end takes 250 / 12.5 = 20 seconds.
    send(cc::kBackwardRun);
    wait(20s);
    EXPECT_EQ(status(), rs::kShootReady);
    EXPECT_EQ(frame(), 250.0f);
    send(cc::kShoot);
    // A single wait covers the preroll and half the run; only the 10 seconds after the preroll
    // move the unit, from 250 down to 125.
    wait(500ms + 10s);
    EXPECT_EQ(frame(), 125.0f);
}

TEST_F(UnitAtWork, OneLongWaitPassesThroughEveryStateInTurn) {
    unit_.place(kIdle, 100.0f, now_);
    send(cc::kForwardRun);
    EXPECT_EQ(send(cc::kShoot).error, kIllegal) << "still going to the start";
    // Far longer than the 8 seconds needed, yet the unit holds at kShootReady, because only a
    // Shoot command takes it further.
    wait(1h);
    ASSERT_EQ(status(), rs::kShootReady);
    send(cc::kShoot);
    // Preroll, run and stopping take 0.5 + 20 + 0.2 = 20.7 seconds, so one answer after the hour
    // has to pass through all three states.
    wait(1h);
    EXPECT_EQ(status(), kIdle);
    EXPECT_EQ(frame(), 250.0f);
}

TEST_F(UnitAtWork, GotoLandsExactlyOnAnAwkwardTarget) {
    const float target = 33.3f;
    // The speed gives 0.37 x 25 = 9.25 frames a second, or about 1.156 frames per 125 ms tick.
    // After 28 ticks the unit is near 32.4, and the 29th would carry it to about 33.5, so it has
    // to be held at 33.3 exactly. The limit of 100 ticks keeps a unit that never arrives from
    // hanging the test.
    send(cc::kSetSpeed, 0.37f);
    send(cc::kGotoFrame, target);
    send(cc::kGoto);
    for (int tick = 0; tick < 100 && status() == rs::kGoingTo; ++tick) {
        EXPECT_LT(frame(), target) << "never past the target while going to it";
        wait(125ms);
    }
    EXPECT_EQ(status(), kIdle);
    EXPECT_EQ(frame(), target);
}

TEST_F(UnitAtWork, GotoTimeFollowsTheSpeed) {
    // The target is loaded but the goto is not started, so the distance stays 100 frames while the
    // speed changes: 100 / 12.5 = 8 seconds, then 100 / 25 = 4.
    send(cc::kGotoFrame, 100.0f);
    EXPECT_EQ(send(cc::kGetGotoTime).values[0], 8.0f);
    send(cc::kSetSpeed, 1.0f);
    EXPECT_EQ(send(cc::kGetGotoTime).values[0], 4.0f);
    send(cc::kSetSpeed, 0.0f);
    EXPECT_TRUE(std::isinf(send(cc::kGetGotoTime).values[0])) << "at speed 0 it never arrives";
}

TEST_F(UnitAtWork, SpeedChangedMidGotoTakesEffectFromThen) {
    send(cc::kGotoFrame, 100.0f);
    send(cc::kGoto);
    wait(4s);
    // The 4 seconds already travelled count at the old speed: 4 x 12.5 = 50, then 1 x 25 brings
    // the unit to 75. Applying the new speed to the whole trip would have put it at the target of
    // 100 by now.
    send(cc::kSetSpeed, 1.0f);
    wait(1s);
    EXPECT_EQ(frame(), 75.0f);
    send(cc::kSetSpeed, 0.0f);
    wait(1h);
    EXPECT_EQ(status(), rs::kGoingTo);
    EXPECT_EQ(frame(), 75.0f);
}

TEST_F(UnitAtWork, GotoToWhereTheUnitStandsEndsAtOnce) {
    send(cc::kGotoFrame, 0.0f);
    EXPECT_EQ(send(cc::kGetGotoTime).values[0], 0.0f);
    // No wait follows, so the goto has to end at the very instant it began.
    send(cc::kGoto);
    EXPECT_EQ(status(), kIdle);
}

TEST_F(UnitAtWork, StopEndsMotionWhereItIs) {
    send(cc::kGotoFrame, 100.0f);
    send(cc::kGoto);
    wait(2s);
    send(cc::kStop);
    // Stopping lasts 200 ms, checked on both sides of the boundary. The frame stays at 2 x 12.5 =
    // 25 throughout, so the unit does not coast.
    wait(199ms);
    EXPECT_EQ(status(), rs::kStopping);
    wait(1ms);
    EXPECT_EQ(status(), kIdle);
    wait(10s);
    EXPECT_EQ(frame(), 25.0f);
}

TEST_F(UnitAtWork, BrowsingMovesAtTheBrowseSpeedUntilTheNextOne) {
    unit_.place(kIdle, 100.0f, now_);
    send(cc::kBrowseMode);
    wait(1s);
    EXPECT_EQ(frame(), 100.0f) << "browse mode starts standing still";
    // 0.4 x 25 = 10 frames in a second give 110; then -1 x 25 for two seconds takes 50 off, to 60.
    // Each new browse speed applies from the moment it is sent.
    send(cc::kBrowseSpeed, 0.4f);
    wait(1s);
    EXPECT_EQ(frame(), 110.0f);
    send(cc::kBrowseSpeed, -1.0f);
    wait(2s);
    EXPECT_EQ(frame(), 60.0f);
    send(cc::kBrowseSpeed, 0.0f);
    wait(1s);
    EXPECT_EQ(frame(), 60.0f);
}

TEST_F(UnitAtWork, BrowsingStopsAtTheEndsOfTheMove) {
    send(cc::kBrowseMode);
    // Pushes against the start, where the unit already stands, so the frame has to be held at 0.
    // The hour at full speed does the same at 250, and unlike a run that reaches the end, the unit
    // stays in its state.
    send(cc::kBrowseSpeed, -1.0f);
    wait(1s);
    EXPECT_EQ(frame(), 0.0f);
    send(cc::kBrowseSpeed, 1.0f);
    wait(1h);
    EXPECT_EQ(frame(), 250.0f);
    EXPECT_EQ(status(), rs::kBrowsing);
}

TEST_F(UnitAtWork, BrowseSpeedOutsideBrowseModeIsForgotten) {
    // Accepted while idle but not remembered: had it been kept, one second of browsing would have
    // moved the unit to frame 25.
    send(cc::kBrowseSpeed, 1.0f);
    send(cc::kBrowseMode);
    wait(1s);
    EXPECT_EQ(frame(), 0.0f);
}

TEST_F(UnitAtWork, ExposureEndsInTheIdleStateItBeganIn) {
    // Starts from an idle state other than kIdle, so an exposure that fell back to a fixed state
    // would be noticed. The exposure lasts 300 ms.
    unit_.place(kHhbTwo, 0.0f, now_);
    send(cc::kExpose);
    wait(299ms);
    EXPECT_EQ(status(), rs::kExposing);
    wait(1ms);
    EXPECT_EQ(status(), kHhbTwo);
}

TEST_F(UnitAtWork, PlacedRunningUnitRunsOnToTheEnd) {
    // Placing the unit in kRunning skips the preroll, so the whole second counts as motion: 40 +
    // 12.5 = 52.5.
    unit_.place(rs::kRunning, 40.0f, now_);
    wait(1s);
    EXPECT_EQ(status(), rs::kRunning);
    EXPECT_EQ(frame(), 52.5f);
}

TEST_F(UnitAtWork, PlacedGoingToUnitHeadsForItsLoadedTarget) {
    send(cc::kGotoFrame, 80.0f);
    // place keeps the target loaded just before. The 10 frames from 70 to 80 take 0.8 seconds, so
    // the unit has arrived before the second is over.
    unit_.place(rs::kGoingTo, 70.0f, now_);
    wait(1s);
    EXPECT_EQ(status(), kIdle);
    EXPECT_EQ(frame(), 80.0f);
}

}  // namespace
}  // namespace orvanta::sim

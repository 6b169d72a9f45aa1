// A step run an operator can leave running for hours: it always ends at the move's end, shows
// how far it has got and how long it will take, stops on a unit's refusal or a lost link with a
// text naming the unit, sums itself up in the operator's log and can be resumed after a stop.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "base/operator_log.h"
#include "pages/step/step_sequencer.h"
#include "tests/pages/step/step_run_harness.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using test_support::StepRunHarness;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

// Units 1..3 connected, cameras on units 1 and 3, continuous with two exposures a frame, over a
// move of frames `start`..`end`; units take a few ticks to stop, to move and to expose.
void SetUpRun(StepRunHarness& harness, float start, float end, float framesPerStep = 1.0f) {
    harness.attachIdle({0, 1, 2});
    harness.setMove(start, end);
    StepSettings& settings = harness.sequencer.settings();
    settings.continuous = 1;
    settings.framesPerStep = framesPerStep;
    settings.framesPerTake = 2.0f;
    settings.hasCamera[0] = 1;
    settings.hasCamera[2] = 1;
    harness.useUnitsOverTime({.stopTicks = 2, .moveTicks = 3, .exposeTicks = 2});
}

// The frames each GotoFrame of `unit` carried.
std::vector<int> GotoFramesOf(const StepRunHarness& harness, int unit) {
    const std::string gotoFrame = "GotoFrame(";
    std::vector<int> frames;
    for (const std::string& command : harness.logOf(unit)) {
        if (command.starts_with(gotoFrame)) {
            frames.push_back(std::stoi(command.substr(gotoFrame.size())));
        }
    }
    return frames;
}

std::vector<int> Frames(int first, int last) {
    std::vector<int> frames(static_cast<std::size_t>(last - first + 1));
    std::iota(frames.begin(), frames.end(), first);
    return frames;
}

std::vector<std::string> LinesStartingWith(const StepRunHarness& harness,
                                           const std::string& start) {
    std::vector<std::string> lines;
    for (const std::string& text : harness.logTexts()) {
        if (text.starts_with(start)) {
            lines.push_back(text);
        }
    }
    return lines;
}

TEST(StepRunEnd, EndsAtTheEndFrameWithoutEverGoingPastIt) {
    const struct {
        const char* name;
        float moveStart, moveEnd, startFrame, framesPerStep;
        std::vector<int> shot;
        int endFrame;
        const char* summary;
    } cases[] = {
        {"uneven step", 10, 20, 10, 3, {10, 13, 16, 19}, 20, "frames shot 4, exposures 8"},
        {"step longer than the move", 10, 12, 10, 5, {10}, 12, "frames shot 1, exposures 2"},
        {"backward move", 20, 10, 20, -3, {20, 17, 14, 11}, 10, "frames shot 4, exposures 8"},
        {"start frame beyond the end", 10, 20, 25, 1, {}, 20, "frames shot 0, exposures 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StepRunHarness harness;
        SetUpRun(harness, c.moveStart, c.moveEnd, c.framesPerStep);
        harness.sequencer.settings().startFrame = c.startFrame;

        harness.sequencer.StartStepping();
        ASSERT_TRUE(harness.runToEnd());

        std::vector<int> visited = c.shot;
        visited.push_back(c.endFrame);
        for (int unit : {0, 1, 2}) {
            EXPECT_THAT(GotoFramesOf(harness, unit), ElementsAreArray(visited)) << "unit " << unit;
        }
        EXPECT_THAT(harness.framesShot(), ElementsAreArray(c.shot));
        EXPECT_THAT(harness.unitsOverTime->refused, IsEmpty());
        EXPECT_EQ(harness.display.statuses().back(), "Done");
        EXPECT_THAT(harness.console.reporter.boxes, ElementsAre("Done"));
        EXPECT_EQ(harness.console.reporter.boxMessages.back().kind, BoxMessage::Kind::Information);
        EXPECT_EQ(harness.console.reporter.lastStatus(),
                  "Shot up to frame " + std::to_string(static_cast<int>(c.moveEnd)));
        const std::string ending = "; ended: Done at frame " + std::to_string(c.endFrame);
        EXPECT_THAT(LinesStartingWith(harness, "Step run: "),
                    ElementsAre(MatchesRegex("Step run: " + std::string(c.summary) +
                                             ", elapsed 0:00:[0-9][0-9]" + ending)));
        EXPECT_THAT(harness.display.progress, StartsWith("Step run: "));
        EXPECT_EQ(harness.display.resumeOffered, std::nullopt)
            << "a run that ended offers no resume";
        EXPECT_FALSE(harness.sequencer.runActive());
    }
}

// A unit out of the take, running and with a camera, neither holds the run back nor takes any of
// its commands; the others run the whole move.
TEST(StepRunTake, TheRunCommandsTheUnitsInTheTakeOnly) {
    StepRunHarness harness;
    SetUpRun(harness, 10, 20, 3);
    harness.console.supervisor.SetInTake(2, false);
    harness.net.unit(2).runState = run_state::kRunning;
    harness.console.context.unitTable.units[2].runState = run_state::kRunning;

    harness.sequencer.StartStepping();
    ASSERT_TRUE(harness.runToEnd());

    EXPECT_EQ(harness.display.statuses().back(), "Done");
    EXPECT_THAT(harness.framesShot(), ElementsAre(10, 13, 16, 19));
    for (int unit : {0, 1}) {
        EXPECT_THAT(GotoFramesOf(harness, unit), ElementsAre(10, 13, 16, 19, 20)) << unit;
    }
    EXPECT_THAT(harness.logOf(2), IsEmpty());
}

// Twenty frame positions of ten ticks (1.25 s) each; at the fifth, the operator's pause of ten
// minutes before the take.
class StepRunProgress : public ::testing::Test, protected StepRunHarness {
protected:
    StepRunProgress() {
        attachIdle({0, 1});
        setMove(0.0f, 20.0f);
        sequencer.settings().continuous = 1;
        sequencer.settings().hasCamera[0] = 1;
        useUnitsOverTime({});
        display.onStatus = [this](std::string_view text) {
            if (text == "Exposed frame 3") {
                sequencer.settings().pauseBeforeTake = 600.0f;
            } else if (text == "Expose frame 4") {
                sequencer.settings().pauseBeforeTake = 0.0f;
            }
        };
    }

    // Runs until `count` frame positions are shot.
    void runUntilShot(int count) {
        ASSERT_TRUE(runUntilShown("Exposed frame " + std::to_string(count - 1), 10000));
    }

    std::string progressWith(const std::string& head, std::chrono::seconds left) {
        return head + ", left " + DurationText(left) + " (finish " + ClockTime(wallNow() + left) +
               ")";
    }
};

TEST_F(StepRunProgress, EstimatesTheTimeLeftFromTheMedianTimePerFramePosition) {
    sequencer.StartStepping();
    EXPECT_EQ(display.progress,
              "Frame 1 of 20, exposures 0 of 20, elapsed 0:00:00, estimating time left");

    runUntilShot(1);
    EXPECT_EQ(display.progress,
              "Frame 2 of 20, exposures 1 of 20, elapsed 0:00:01, estimating time left");

    // 18 positions at 1.25 s.
    runUntilShot(2);
    EXPECT_EQ(display.progress,
              progressWith("Frame 3 of 20, exposures 2 of 20, elapsed 0:00:02", 23s));

    // Nine positions at 1.25 s and one of ten minutes more: the median stays at 1.25 s, while
    // the elapsed time has the pause in it.
    runUntilShot(10);
    EXPECT_EQ(display.progress,
              progressWith("Frame 11 of 20, exposures 10 of 20, elapsed 0:10:12", 13s));
    // During a take the position under way counts down the estimate by up to one median.
    runUntilShown("Expose frame 10");
    EXPECT_THAT(display.progress, EndsWith(progressWith(", elapsed 0:10:13", 12s)));

    runUntilShot(20);
    EXPECT_EQ(display.progress,
              progressWith("Frame 20 of 20, exposures 20 of 20, elapsed 0:10:24", 0s));

    ASSERT_TRUE(runToEnd());
    EXPECT_THAT(display.progress,
                MatchesRegex("Step run: frames shot 20, exposures 20, elapsed 0:10:2[0-9]; "
                             "ended: Done at frame 20"));
}

TEST_F(StepRunProgress, FiguresReachTheLogAtEachTenthOfTheRun) {
    sequencer.StartStepping();
    ASSERT_TRUE(runToEnd(10000));

    const std::vector<std::string> tenths = LinesStartingWith(*this, "Step run");
    ASSERT_EQ(tenths.size(), 11u) << ::testing::PrintToString(tenths);
    for (int tenth = 1; tenth <= 10; ++tenth) {
        SCOPED_TRACE(tenth);
        const std::string frame = std::to_string(std::min(2 * tenth + 1, 20));
        EXPECT_THAT(tenths[tenth - 1],
                    StartsWith("Step run " + std::to_string(10 * tenth) + "%: Frame " + frame +
                               " of 20, exposures " + std::to_string(2 * tenth) + " of 20"));
    }
    EXPECT_THAT(tenths.back(), StartsWith("Step run: frames shot 20"));
}

struct InterruptionCase {
    const char* name;
    // The Step Status text after which the run is interrupted.
    const char* at;
    std::function<void(StepRunHarness&)> interrupt;
    // The Step Status text the interruption leaves; empty: the one it found.
    std::string stepStatus;
    // Why the run ended, in its summary.
    std::string ended;
    // What the operator puts right before resuming.
    std::function<void(StepRunHarness&)> mend;
};

std::string StoppedAt13(const std::string& why) {
    return "Step run stopped at frame 13: " + why;
}

const InterruptionCase kInterruptions[] = {
    {"StopButton", "Going to frame 13", [](StepRunHarness& b) { b.sequencer.StopStepping(); }, "",
     "stopped", [](StepRunHarness&) {}},
    {"StopKey", "Going to frame 13",
     [](StepRunHarness& b) {
         b.console.supervisor.SetStepCanceller([&b] { b.sequencer.CancelStepping(); });
         b.console.supervisor.StopKeyPressed("Esc key");
     },
     "", "stopped",
     // The stop keys end continuous mode: the operator ticks Continuous again.
     [](StepRunHarness& b) { b.sequencer.settings().continuous = 1; }},
    {"GotoFrameRefused", "Exposed frame 12",
     [](StepRunHarness& b) {
         b.net.unit(1).errors[{2, 0}] = 4;
     },
     StoppedAt13("Tarlo 2 refused Goto Frame (error 4)"), "Tarlo 2 refused Goto Frame (error 4)",
     [](StepRunHarness& b) { b.net.unit(1).errors.clear(); }},
    {"GotoRefused", "Ready to Move to frame 13",
     [](StepRunHarness& b) {
         b.net.unit(2).errors[{1, 5}] = 6;
     },
     StoppedAt13("Tarlo 3 refused Goto (error 6)"), "Tarlo 3 refused Goto (error 6)",
     [](StepRunHarness& b) { b.net.unit(2).errors.clear(); }},
    {"ExposeRefused", "Ready for frame 13",
     [](StepRunHarness& b) {
         b.net.unit(2).errors[{1, 9}] = 3;
     },
     StoppedAt13("Tarlo 3 refused Expose (error 3)"), "Tarlo 3 refused Expose (error 3)",
     [](StepRunHarness& b) { b.net.unit(2).errors.clear(); }},
    // Its replies are held past the reply bound.
    {"ExposeUnanswered", "Ready for frame 13",
     [](StepRunHarness& b) { b.net.unit(2).holdReplies = true; },
     StoppedAt13("Tarlo 3 did not answer Expose"), "Tarlo 3 did not answer Expose",
     [](StepRunHarness& b) {
         b.net.unit(2).holdReplies = false;
         b.net.releaseReplies(2);
     }},
    {"LinkLost", "Going to frame 13", [](StepRunHarness& b) { b.net.closeByUnit(1); },
     StoppedAt13("Tarlo 2 link lost"), "Tarlo 2 link lost",
     // Back, it is sent the Stop it owes: a unit owing a stop holds the resume back.
     [](StepRunHarness& b) {
         b.net.attach(b.console.context, 1);
         b.console.supervisor.StopUnits({1}, "Stop unit 2");
     }},
};

void PrintTo(const InterruptionCase& c, std::ostream* out) {
    *out << c.name;
}

class StepRunResume : public ::testing::TestWithParam<InterruptionCase> {
protected:
    StepRunHarness harness_;
};

// Frames 10..19 are shot and 20 is moved to; the run is interrupted at frame 13, after frame 12
// was shot, and resumed. Every box stays open: neither the run's end nor its resume waits for
// one.
TEST_P(StepRunResume, ResumeGoesOnAtTheFrameAfterTheLastOneShot) {
    const InterruptionCase& c = GetParam();
    harness_.console.reporter.holdBoxes = true;
    SetUpRun(harness_, 10.0f, 20.0f);
    harness_.sequencer.StartStepping();
    ASSERT_TRUE(harness_.runUntilShown(c.at));
    const std::string statusFound = harness_.display.statuses().back();

    c.interrupt(harness_);
    harness_.runTicks(16);

    EXPECT_FALSE(harness_.sequencer.runActive());
    EXPECT_FALSE(harness_.stepTimerRunning());
    EXPECT_EQ(harness_.display.statuses().back(),
              c.stepStatus.empty() ? statusFound : c.stepStatus);
    if (!c.stepStatus.empty()) {
        EXPECT_THAT(harness_.console.reporter.boxes, Contains(c.stepStatus));
    }
    EXPECT_THAT(harness_.framesShot(), ElementsAre(10, 11, 12));
    EXPECT_EQ(harness_.sequencer.resumeAfter(), 12.0f);
    EXPECT_EQ(harness_.display.resumeOffered, 12);
    const std::vector<std::string> summaries = LinesStartingWith(harness_, "Step run: ");
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_THAT(summaries[0], StartsWith("Step run: frames shot 3, exposures 6, elapsed 0:00:"));
    EXPECT_THAT(summaries[0], EndsWith("; ended: " + c.ended + " at frame 13"));
    // No unit is left waiting in Goto Ready, moving or exposing for a run that has ended.
    for (int unit : {0, 1, 2}) {
        if (harness_.console.context.isReachable(unit)) {
            EXPECT_EQ(harness_.logOf(unit).back(), "Stop") << "unit " << unit;
        }
    }

    c.mend(harness_);
    harness_.runTicks(4);
    harness_.net.sent.clear();
    harness_.sequencer.ResumeStepping();
    EXPECT_EQ(harness_.display.resumeOffered, std::nullopt);
    ASSERT_TRUE(harness_.runToEnd());

    EXPECT_THAT(harness_.framesShot(), ElementsAreArray(Frames(10, 19)));
    EXPECT_THAT(harness_.logOf(1),
                ElementsAreArray({"ForwardRun", "Stop", "GotoFrame(13)", "Goto", "GotoFrame(14)",
                                  "Goto", "GotoFrame(15)", "Goto", "GotoFrame(16)", "Goto",
                                  "GotoFrame(17)", "Goto", "GotoFrame(18)", "Goto", "GotoFrame(19)",
                                  "Goto", "GotoFrame(20)", "Goto"}));
    EXPECT_EQ(harness_.display.statuses().back(), "Done");
    EXPECT_THAT(LinesStartingWith(harness_, "Step run: ").back(),
                StartsWith("Step run: frames shot 10, exposures 20"));
    EXPECT_EQ(harness_.display.resumeOffered, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Interruptions, StepRunResume, ::testing::ValuesIn(kInterruptions),
                         [](const ::testing::TestParamInfo<InterruptionCase>& row) {
                             return std::string(row.param.name);
                         });

TEST(StepRunResumeOffer, ExecuteAfterAStopStartsAfreshAndWithdrawsTheOffer) {
    StepRunHarness harness;
    SetUpRun(harness, 10.0f, 14.0f);
    harness.sequencer.StartStepping();
    ASSERT_TRUE(harness.runUntilShown("Going to frame 12"));
    harness.sequencer.StopStepping();
    ASSERT_EQ(harness.display.resumeOffered, 11);
    harness.runTicks(4);

    harness.sequencer.StartStepping();
    EXPECT_EQ(harness.display.resumeOffered, std::nullopt);
    EXPECT_EQ(harness.sequencer.resumeAfter(), std::nullopt);
    ASSERT_TRUE(harness.runToEnd());

    EXPECT_THAT(harness.framesShot(), ElementsAre(10, 11, 10, 11, 12, 13));
    EXPECT_THAT(LinesStartingWith(harness, "Step run: ").back(),
                StartsWith("Step run: frames shot 4, exposures 8"));
}

TEST(StepRunResumeOffer, NothingToResumeBeforeTheFirstFrameIsShot) {
    StepRunHarness harness;
    SetUpRun(harness, 10.0f, 14.0f);
    harness.sequencer.StartStepping();
    ASSERT_TRUE(harness.runUntilShown("Expose frame 10"));

    harness.sequencer.StopStepping();
    harness.sequencer.ResumeStepping();

    EXPECT_EQ(harness.display.resumeOffered, std::nullopt);
    EXPECT_FALSE(harness.stepTimerRunning());
    EXPECT_THAT(LinesStartingWith(harness, "Step run: "),
                ElementsAre(MatchesRegex(".*; ended: stopped at frame 10")));
}

TEST(StepRunGotoFrame, StopsTheRunAtAUnitThatRefusesOrDoesNotAnswer) {
    const struct {
        const char* name;
        std::function<void(StepRunHarness&)> fault;
        const char* acknowledgement;
        const char* why;
    } cases[] = {
        // Every unit has the frame at once: one that refuses it was reached all the same.
        {"first unit refuses",
         [](StepRunHarness& b) {
             b.net.unit(0).errors[{2, 0}] = 4;
         },
         "Goto Frame 10 sent to All ", "Tarlo 1 refused Goto Frame (error 4)"},
        // Its replies never come: the exchange gives up after the reply bound; a late unit
        // has the frame, but did not say it took it.
        {"middle unit does not answer", [](StepRunHarness& b) { b.net.unit(1).holdReplies = true; },
         "Goto Frame 10 sent to All - no answer in time: Tarlo 2",
         "Tarlo 2 did not answer Goto Frame"},
        {"every unit takes it", [](StepRunHarness&) {}, "Goto Frame 10 sent to All ", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StepRunHarness harness;
        SetUpRun(harness, 10.0f, 14.0f);
        harness.sequencer.StartStepping();
        c.fault(harness);

        harness.runTicks(30);

        EXPECT_THAT(harness.mainStatuses(), Contains(c.acknowledgement));
        EXPECT_EQ(harness.sequencer.runActive(), c.why == nullptr);
        if (c.why != nullptr) {
            EXPECT_EQ(harness.display.statuses().back(),
                      "Step run stopped at frame 10: " + std::string(c.why));
        }
    }
}

}  // namespace
}  // namespace orvanta

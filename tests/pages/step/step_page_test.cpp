/*
 * Drives the step page against fake units and hand-fired timer ticks, and checks what reaches the
 * units, the view, the settings and the operator. The stepping tests attach units to the fake
 * network, upload the move range and then start the page's sequencer. A run is moved on by
 * tickAfterPoll(), which plays a finished status poll and then fires the step timer, so nothing
 * waits for a real clock. Commands read back from the network carry the unit's index counted from
 * 0, as in "0:Goto", while texts for the operator count from 1.
 */
#include "pages/step/step_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "tests/pages/step/recording_step_page_view.h"
#include "tests/support/console_harness.h"
#include "tests/support/fake_unit_network.h"
#include "tests/support/manual_timer_service.h"
#include "tests/support/recording_reporter.h"

namespace orvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class StepPageTest : public ::testing::Test {
protected:
    // A page 624 pixels wide has a 600 pixel slider.
    void open() { page_.InitialiseView(view_, 624); }

    // The fake keeps its answers under pairs of numbers; these two serve GetMoveStart and
    // GetMoveEnd. The failed upload test uses the same pairs to choose which request fails.
    void giveMove(int unit, float start, float end) {
        net_.unit(unit).answers[{5, 12}] = start;
        net_.unit(unit).answers[{5, 13}] = end;
    }

    // One step tick after a status poll pass that left the run states as they are.
    void tickAfterPoll() {
        for (UnitSlot& slot : context_.unitTable.units) {
            // Both counters rise together, so a unit looks polled once more with no pass left
            // under way.
            ++slot.pollsStarted;
            ++slot.pollsFinished;
        }
        page_.sequencer().onTimer(kStepTimerId);
    }

    const StepSettings& settings() { return page_.sequencer().settings(); }

    // The order of these members matters: the harness is built on the network, context_ and
    // reporter_ refer into the harness, and the page takes context_ and timers_ at construction.
    test_support::FakeUnitNetwork net_;
    test_support::ConsoleHarness harness_{net_};
    ConsoleContext& context_ = harness_.context;
    test_support::RecordingReporter& reporter_ = harness_.reporter;
    test_support::ManualTimerService timers_;
    StepPage page_{context_, harness_.supervisor, timers_};
    test_support::RecordingStepPageView view_;
};

TEST_F(StepPageTest, FreshPageShowsDefaultsAndAsksForAnUploadBeforeStepping) {
    EXPECT_FALSE(page_.windowCreated());
    open();

    EXPECT_TRUE(page_.windowCreated());
    EXPECT_EQ(page_.sliderWidth(), 600);
    EXPECT_EQ(view_.moveLength, "Needs Upload");
    EXPECT_THAT(view_.settingTexts, ElementsAre(std::pair{StepSetting::PauseBeforeTake, "0.00"},
                                                std::pair{StepSetting::StartFrame, " 0"},
                                                std::pair{StepSetting::FramesPerTake, " 1"},
                                                std::pair{StepSetting::FramesPerStep, " 1"}));
    EXPECT_EQ(view_.cameras, (std::array<bool, kUnitCount>{}));
    EXPECT_FALSE(view_.continuous);
    EXPECT_EQ(settings().framesPerTake, 1.0f);
    EXPECT_EQ(settings().framesPerStep, 1.0f);

    // With a unit attached, the missing upload is what the box has to complain about.
    net_.attach(context_, 0);
    page_.sequencer().StartStepping();
    EXPECT_THAT(reporter_.boxes, ElementsAre("Please upload move data first"));
}

TEST_F(StepPageTest, SettingBoxKeepsItsValueWhenTheTextReadsAsZeroOrIsNoFiniteNumber) {
    // Text after a leading number is ignored, so "2.25 s" reads as 2.25. 1e39 is beyond the
    // largest float and 1e-50 becomes zero as a float, so both keep 1.5. The last two rows mark a
    // limit of 63 characters: after 63 spaces the 7 is the 64th and goes unread, while after 62
    // spaces the 7 still counts and only the 8 is lost.
    const struct {
        std::string text;
        float expected;
    } cases[] = {
        {"2.25 s", 2.25f},
        {"  -3", -3.0f},
        {"1e1", 10.0f},
        {"0.1", 0.1f},
        {"0", 1.5f},
        {"", 1.5f},
        {"0.0", 1.5f},
        {"abc", 1.5f},
        {"+-2", 1.5f},
        {"inf", 1.5f},
        {"nan", 1.5f},
        {"1e39", 1.5f},
        {"1e-50", 1.5f},
        {std::string(63, ' ') + "7", 1.5f},
        {std::string(62, ' ') + "78", 7.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        // Puts a known value back first, so a kept 1.5 cannot be left over from the row before.
        page_.SettingTextChanged(StepSetting::PauseBeforeTake, "1.5");
        page_.SettingTextChanged(StepSetting::PauseBeforeTake, c.text);
        EXPECT_EQ(settings().pauseBeforeTake, c.expected);
    }
}

TEST_F(StepPageTest, EachBoxSetsItsOwnSetting) {
    page_.SettingTextChanged(StepSetting::PauseBeforeTake, "0.5");
    page_.SettingTextChanged(StepSetting::StartFrame, "12");
    page_.SettingTextChanged(StepSetting::FramesPerTake, "3");
    page_.SettingTextChanged(StepSetting::FramesPerStep, "2.5");

    EXPECT_EQ(settings().pauseBeforeTake, 0.5f);
    EXPECT_EQ(settings().startFrame, 12.0f);
    EXPECT_EQ(settings().framesPerTake, 3.0f);
    EXPECT_EQ(settings().framesPerStep, 2.5f);
}

// Unit 0 is attached but its link is closed, so unit 1 is asked and unit 2 is left alone. Texts
// and slider drop the fraction towards zero while the stored range keeps it: 250.25 - 10.5 is
// 239.75 and shows as 239. The rows depend on their order, since the last one expects the start
// frame -20 left by the row before.
TEST_F(StepPageTest, UploadTakesTheRangeFromTheFirstConnectedUnitWhoseLinkIsUp) {
    open();
    net_.attach(context_, 0);
    context_.link(0).close();
    net_.attach(context_, 1);
    net_.attach(context_, 2);
    const struct {
        float start;
        float end;
        const char* length;
        const char* startText;
        float startFrame;  // a move starting at 0 keeps the previous start frame
    } cases[] = {
        {10.0f, 250.0f, "240", "10", 10.0f},
        {10.5f, 250.25f, "239", "10", 10.0f},
        {-20.7f, 100.0f, "120", "-20", -20.0f},
        {0.0f, 99.9f, "99", "0", -20.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        net_.sent.clear();
        giveMove(1, c.start, c.end);

        page_.UploadMoveRange();

        EXPECT_THAT(net_.log(), ElementsAre("1:GetMoveStart", "1:GetMoveEnd"));
        EXPECT_EQ(view_.moveLength, c.length);
        EXPECT_EQ(view_.settingTexts[StepSetting::StartFrame], c.startText);
        EXPECT_EQ(settings().startFrame, c.startFrame);
        EXPECT_EQ(view_.sliderRange,
                  (std::pair{static_cast<int>(c.start), static_cast<int>(c.end)}));
        EXPECT_EQ(settings().moveStart, c.start);
        EXPECT_EQ(settings().moveEnd, c.end);
        EXPECT_EQ(page_.moveLength(), c.end - c.start);
    }
}

// After a good upload of 10 to 250 the unit's answers change to 30 and 90, so a half-taken upload
// would show. If the first request fails, the second is not sent. If the second fails, the 30
// already received must still be dropped.
TEST_F(StepPageTest, FailedUploadShowsGetFailedAndKeepsThePreviousRange) {
    open();
    net_.attach(context_, 0);
    giveMove(0, 10.0f, 250.0f);
    page_.UploadMoveRange();
    giveMove(0, 30.0f, 90.0f);
    const struct {
        std::pair<int, int> failing;
        std::vector<std::string> sent;
    } cases[] = {
        {{5, 12}, {"0:GetMoveStart"}},
        {{5, 13}, {"0:GetMoveStart", "0:GetMoveEnd"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent.size());
        net_.sent.clear();
        // Replaces the whole error table, so the failure of the row before does not carry over.
        net_.unit(0).errors = {{c.failing, 4}};

        page_.UploadMoveRange();

        EXPECT_EQ(net_.log(), c.sent);
        EXPECT_EQ(view_.moveLength, "Get Failed");
        EXPECT_EQ(settings().moveStart, 10.0f);
        EXPECT_EQ(settings().moveEnd, 250.0f);
        EXPECT_EQ(page_.moveLength(), 240.0f);
        EXPECT_EQ(view_.sliderRange, (std::pair{10, 250}));
        EXPECT_EQ(view_.settingTexts[StepSetting::StartFrame], "10");
    }
}

TEST_F(StepPageTest, UploadWithoutAReachableUnitDoesNothing) {
    open();
    net_.attach(context_, 4);
    // The unit is marked as not connected, so no request goes out and the text stays as it was
    // instead of turning to "Get Failed".
    context_.unitTable.units[4].connected = 0;

    page_.UploadMoveRange();

    EXPECT_THAT(net_.log(), IsEmpty());
    EXPECT_EQ(view_.moveLength, "Needs Upload");
}

TEST_F(StepPageTest, FrameLabelRunsUnderTheThumbFromTheMoveStart) {
    open();
    page_.showFramePosition(40);
    EXPECT_EQ(view_.sliderPosition, 40);
    EXPECT_EQ(view_.frameLabel, "40");
    EXPECT_EQ(view_.labelLeft, -1) << "no move range yet: the label stays put";

    net_.attach(context_, 0);
    giveMove(0, 10.0f, 250.0f);
    page_.UploadMoveRange();
    // (600 - 18) pixels of travel over 240 frames.
    const std::pair<int, int> frameAndLeft[] = {{10, 12}, {11, 14}, {130, 303}, {250, 594}};
    // 582 pixels over 240 frames is 2.425 a frame, counted from 12 at the move's start. Frame 11
    // gives 14.425, cut to 14; frame 130 gives 12 + 291 = 303; frame 250 gives 12 + 582 = 594.
    for (const auto& [frame, left] : frameAndLeft) {
        page_.showFramePosition(frame);
        EXPECT_EQ(view_.labelLeft, left) << "frame " << frame;
    }
}

TEST_F(StepPageTest, CameraBoxesApplyToTheNextExposure) {
    open();
    net_.attach(context_, 0);
    net_.attach(context_, 1);
    page_.UploadMoveRange();
    page_.ContinuousClicked(true);
    page_.CameraClicked(0, true);
    page_.SettingTextChanged(StepSetting::FramesPerTake, "2");
    page_.sequencer().StartStepping();
    while (page_.sequencer().stepState() != StepState::StepWaitExposed) {
        tickAfterPoll();
    }
    EXPECT_EQ(view_.stepStatus, "Expose frame 0");

    // The first of the frame's two exposures is under way when the camera moves from unit 0 to
    // unit 1. The second must therefore go to unit 1 alone, which shows that the boxes are read
    // for each exposure and not once per frame.
    page_.CameraClicked(0, false);
    page_.CameraClicked(1, true);
    net_.sent.clear();
    for (int tick = 0; tick < 4; ++tick) {
        tickAfterPoll();
    }

    EXPECT_THAT(net_.log(), ElementsAre("1:Expose"));
}

TEST_F(StepPageTest, ProgressLineIsWrittenOnlyWhenItsTextChanges) {
    open();
    net_.attach(context_, 0);
    page_.UploadMoveRange();
    page_.ContinuousClicked(true);
    page_.sequencer().StartStepping();
    for (int tick = 0; tick < 40; ++tick) {
        tickAfterPoll();
    }

    // Stops the test here if too little was written, before front() is called on what may be an
    // empty list.
    ASSERT_GE(view_.progress.size(), 3u);
    EXPECT_EQ(view_.progress.front(),
              "Frame 1 of 250, exposures 0 of 250, elapsed 0:00:00, estimating time left");
    // adjacent_find returns the end when no two neighbours are equal, so this fails if the same
    // text was written twice in a row.
    EXPECT_EQ(std::adjacent_find(view_.progress.begin(), view_.progress.end()),
              view_.progress.end());
}

TEST_F(StepPageTest, CancelSteppingWaitsForThePageWindow) {
    page_.sequencer().settings().continuous = 1;
    page_.sequencer().CancelStepping();
    EXPECT_EQ(settings().continuous, 1);

    open();
    // The setting was written directly and not through the box, so the box is ticked by hand to
    // let the cancel be seen to clear it.
    view_.continuous = true;
    page_.sequencer().CancelStepping();
    EXPECT_EQ(settings().continuous, 0);
    EXPECT_FALSE(view_.continuous);
}

// The three units differ only in run state, so the single Goto shows that the state decides who is
// sent it.
TEST_F(StepPageTest, GotoSendsGotoToUnitsWaitingInGotoReadyOnly) {
    net_.attach(context_, 0, run_state::kGotoReady);
    net_.attach(context_, 1, 0);
    net_.attach(context_, 2, 2);

    page_.GotoWaitingUnits();

    EXPECT_THAT(net_.log(), ElementsAre("0:Goto"));
    EXPECT_THAT(reporter_.statuses, ElementsAre("Tarlo 1 sent Goto"));
}

}  // namespace
}  // namespace orvanta

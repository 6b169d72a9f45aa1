/*
 * Drives the step page inside a real main window, with a fake unit network standing in for the
 * units. Tests click and type into controls found by numeric id, then compare the widgets, the
 * sequencer's settings and state, and the log of what was sent to the units. Time is advanced by
 * hand: helpers call the status poll and the step timer handlers directly until a frame or state
 * is reached. Most of the run tests begin with an upload, because Execute refuses to step without
 * move data. Many clear the sent log just before the action under test, so that the log holds that
 * action's commands alone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QStyle>
#include <QTest>
#include <QWheelEvent>
#include <cstdlib>
#include <functional>

#include "pages/step/step_page.h"
#include "tests/support/fake_unit_network.h"
#include "tests/ui/window_harness.h"
#include "ui/api_tab_ctrl.h"
#include "ui/machine_state_bar.h"

namespace orvanta {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// The index of the page in the window's tabs, used both to switch to it and to fetch its page
// window.
constexpr int kStepTab = 2;
constexpr int kPauseBox = 1147, kStartFrameBox = 1091, kFramesPerTakeBox = 1084,
              kFramesPerStepBox = 1086, kMoveLengthBox = 1111, kStepStatusBox = 1143;
constexpr int kUpload = 1112, kContinuous = 1108, kExecute = 1110, kGoto = 1115,
              kForwardStep = 1107, kStop = 1113, kProgress = 1109, kFrameLabel = 1114;
constexpr int kCameraUnit1 = 1103, kCameraUnit2 = 1104;
constexpr int kProgressLine = 1310, kResume = 1311;

class StepPageDialogTest : public ::testing::Test {
protected:
    // The step page must be the current tab, or its controls would be hidden and the visibility
    // checks would fail.
    StepPageDialogTest() { harness_.window->tabs()->setCurrentIndex(kStepTab); }

    template <typename Widget>
    Widget* control(int id) const {
        return harness_.control<Widget>(id);
    }
    QString text(int id) const { return control<QLineEdit>(id)->text(); }
    void click(int id) { QTest::mouseClick(control<QAbstractButton>(id), Qt::LeftButton); }

    StepPage& page() { return harness_.window->stepPage(); }
    StepSequencer& sequencer() { return page().sequencer(); }
    // The settings the sequencer works with, not the texts in the boxes; the two can differ, as
    // when a box reads as zero.
    const StepSettings& settings() { return sequencer().settings(); }
    bool stepTimerRunning() { return harness_.timers(1).isRunning(kStepTimerId); }

    // Unit 0 holds a move from frame 10 to frame 250.
    void uploadMove() {
        net_.attach(harness_.context, 0);
        // These two answers serve the requests logged as GetMoveStart and GetMoveEnd, giving a
        // move length of 250 - 10 = 240. They must be in place before the click, which sends both
        // requests.
        net_.unit(0).answers[{5, 12}] = 10.0f;
        net_.unit(0).answers[{5, 13}] = 250.0f;
        click(kUpload);
    }
    // A status poll pass, then a step tick, as the console's two timers interleave.
    void pollThenTick() {
        harness_.window->supervisor().onTimer(kStatusPollTimerId);
        sequencer().onTimer(kStepTimerId);
    }
    // Ticks until the run is at exactly `frame`. A run that jumps past it fails the assertion, and
    // one that stalls gives up after 100 ticks instead of hanging. A failed ASSERT leaves this
    // helper only; the calling test goes on.
    void tickUntilFrame(float frame) {
        for (int tick = 0; tick < 100 && sequencer().currentFrame() < frame; ++tick) {
            pollThenTick();
        }
        ASSERT_EQ(sequencer().currentFrame(), frame);
    }
    // The state is checked before the first tick, so a call made when the run is already in
    // `state` returns without advancing anything. To reach the same state a second time, tick to
    // another state first.
    void tickUntil(StepState state) {
        for (int tick = 0; tick < 50 && sequencer().stepState() != state; ++tick) {
            pollThenTick();
        }
        ASSERT_EQ(sequencer().stepState(), state);
    }

    // Declared before the harness, which is built on it: members are constructed in this order and
    // destroyed in reverse, so the network outlives the window.
    test_support::FakeUnitNetwork net_;
    test_support::WindowHarness harness_{net_};
};

TEST_F(StepPageDialogTest, FreshPageShowsItsDefaultsAndAsksForAnUploadBeforeStepping) {
    EXPECT_EQ(text(kMoveLengthBox), "Needs Upload");
    EXPECT_EQ(text(kPauseBox), "0.00");
    EXPECT_EQ(text(kStartFrameBox), " 0");
    EXPECT_EQ(text(kFramesPerTakeBox), " 1");
    EXPECT_EQ(text(kFramesPerStepBox), " 1");
    EXPECT_EQ(text(kStepStatusBox), "");
    EXPECT_EQ(control<QLabel>(kFrameLabel)->text(), "0");
    EXPECT_FALSE(control<QCheckBox>(kContinuous)->isChecked());
    EXPECT_FALSE(control<QCheckBox>(kCameraUnit1)->isChecked());
    EXPECT_TRUE(control<QLineEdit>(kMoveLengthBox)->isReadOnly());
    EXPECT_TRUE(control<QLineEdit>(kStepStatusBox)->isReadOnly());
    EXPECT_FALSE(control<QLineEdit>(kPauseBox)->isReadOnly());
    EXPECT_EQ(settings().framesPerTake, 1.0f);
    EXPECT_EQ(settings().framesPerStep, 1.0f);

    // With a unit attached, the empty log below shows that Execute itself held back, not that
    // there was no unit to send to.
    net_.attach(harness_.context, 0);
    click(kExecute);
    EXPECT_EQ(harness_.boxes, QStringList{"Please upload move data first"});
    EXPECT_THAT(net_.log(), IsEmpty());
    EXPECT_FALSE(stepTimerRunning());
}

TEST_F(StepPageDialogTest, ControlsSitAtTheirPlacesWithIdsAndAccessibleNames) {
    // Places are in dialog units, which scale with the font, and are turned into pixels below with
    // the window's own layout units. The expected places therefore hold at different fonts and
    // scales.
    const struct {
        int id;
        const char* name;
        QRect place;
    } controls[] = {
        {kCameraUnit1, "Has camera unit 1", ui::Du(21, 19, 16, 10)},
        {1197, "Has camera unit 10", ui::Du(516, 19, 16, 10)},
        {kPauseBox, "Pause Before Take", ui::Du(52, 51, 40, 14)},
        {kStartFrameBox, "Start Frame", ui::Du(131, 51, 40, 14)},
        {kFramesPerTakeBox, "Frames Per Take", ui::Du(210, 51, 40, 14)},
        {kFramesPerStepBox, "Frames Per Step", ui::Du(289, 51, 40, 14)},
        {kMoveLengthBox, "Move Length", ui::Du(204, 96, 40, 14)},
        {kUpload, "Upload", ui::Du(275, 96, 50, 14)},
        {kContinuous, "Continuous", ui::Du(53, 100, 52, 10)},
        {kExecute, "Execute", ui::Du(54, 125, 50, 14)},
        {kGoto, "Goto", ui::Du(128, 125, 50, 14)},
        {kForwardStep, "Forward Step", ui::Du(202, 125, 50, 14)},
        {kStop, "Stop", ui::Du(276, 125, 50, 14)},
        {kProgress, "Frame position", ui::Du(7, 147, 367, 15)},
        {kFrameLabel, "Frame label", ui::Du(7, 162, 18, 8)},
        {kStepStatusBox, "Step Status", ui::Du(67, 195, 293, 14)},
    };
    const ui::DialogUnits units = ui::LayoutUnits(*harness_.window);
    QWidget* pageWindow = harness_.window->tabs()->pageWindow(kStepTab);
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        const QWidget* widget = control<QWidget>(c.id);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->accessibleName(), c.name);
        const QRect laidOut =
            units.toPixels(c.place.x(), c.place.y(), c.place.width(), c.place.height());
        // The Move Length box grows to its left to show "Needs Upload" whole.
        if (c.id == kMoveLengthBox) {
            // The right edge stays where the layout puts it, so the extra width can only have gone
            // to the left.
            EXPECT_EQ(widget->geometry().topRight(), laidOut.topRight());
            EXPECT_EQ(widget->height(), laidOut.height());
            EXPECT_GT(widget->width(), laidOut.width());
        } else {
            test_support::ExpectAtLayoutPlace(widget, laidOut);
        }
        // The camera boxes of the last units lie beyond the page's layout width: the tab must
        // give the page the room to show them.
        EXPECT_TRUE(pageWindow->rect().contains(widget->geometry()));
        EXPECT_TRUE(widget->isVisible());
    }
    // The ids come in two runs: 1103 to 1106 for units 1 to 4, then 1192 to 1197 for units 5 to
    // 10.
    const int cameraIds[] = {1103, 1104, 1105, 1106, 1192, 1193, 1194, 1195, 1196, 1197};
    for (int unit = 0; unit < kUnitCount; ++unit) {
        EXPECT_EQ(control<QCheckBox>(cameraIds[unit])->accessibleName(),
                  QStringLiteral("Has camera unit %1").arg(unit + 1));
    }
    // 381 is in dialog units and 24 in pixels, so the subtraction must come after the conversion.
    EXPECT_EQ(page().sliderWidth(), units.xToPixels(381) - 24);
}

// An operator lining the boxes up with the strip by eye ticks the right camera: each box's
// middle lies inside its unit's strip column, nearest that column's middle.
TEST_F(StepPageDialogTest, HasCameraBoxesSitUnderTheirUnitsColumnsOfTheStrip) {
    // Each unit's connect button stands for its column of the strip, giving both the column's span
    // and its middle.
    constexpr int kConnectButtonIds[kUnitCount] = {1042, 1044, 1045, 1046, 1150,
                                                   1151, 1152, 1153, 1154, 1155};
    // Box and button have different parents, so positions are compared in the window's
    // coordinates.
    const auto middleX = [this](const QWidget* widget) {
        return widget->mapTo(harness_.window.get(), widget->rect().center()).x();
    };
    for (int unit = 0; unit < kUnitCount; ++unit) {
        // The id is computed from the unit's index: unit 3 gives 1103 + 3 = 1106, while unit 4
        // would give 1107, which is not below 1107, and so takes 1192 + 4 - 4 = 1192.
        auto* box = harness_.window->tabs()->pageWindow(kStepTab)->findChild<QCheckBox*>(
            QStringLiteral("id%1").arg(1103 + unit < 1107 ? 1103 + unit : 1192 + unit - 4));
        ASSERT_NE(box, nullptr) << unit;
        // The tick box stands at the control's left, as wide as the style's indicator.
        const int indicatorWidth = box->style()->pixelMetric(QStyle::PM_IndicatorWidth);
        // The middle of the tick mark is what the operator sees, not the middle of the whole
        // control. Only x matters here, so y is left at 0.
        const int boxMiddle = box->mapTo(harness_.window.get(), QPoint(indicatorWidth / 2, 0)).x();
        const QWidget* column = harness_.control<QWidget>(kConnectButtonIds[unit]);
        const QRect columnSpan(column->mapTo(harness_.window.get(), QPoint(0, 0)), column->size());
        EXPECT_GE(boxMiddle, columnSpan.left()) << unit + 1;
        EXPECT_LE(boxMiddle, columnSpan.right()) << unit + 1;
        for (int other = 0; other < kUnitCount; ++other) {
            const int distance =
                std::abs(middleX(harness_.control<QWidget>(kConnectButtonIds[other])) - boxMiddle);
            // The comparison is strict: a box exactly halfway between two columns fails, as the
            // operator could not tell which unit it belongs to.
            EXPECT_TRUE(other == unit || distance > std::abs(middleX(column) - boxMiddle))
                << unit + 1 << " nearer " << other + 1;
        }
    }
}

TEST_F(StepPageDialogTest, TypingIntoASettingBoxSetsItsValueUnlessTheTextReadsAsZero) {
    const struct {
        int id;
        std::function<float(const StepSettings&)> field;
    } boxes[] = {
        {kPauseBox, [](const StepSettings& s) { return s.pauseBeforeTake; }},
        {kStartFrameBox, [](const StepSettings& s) { return s.startFrame; }},
        {kFramesPerTakeBox, [](const StepSettings& s) { return s.framesPerTake; }},
        {kFramesPerStepBox, [](const StepSettings& s) { return s.framesPerStep; }},
    };
    // Text is read up to the first character that does not fit a number, so "7fr" gives 7. Empty
    // text and "x" read as zero just like "0", and zero leaves the earlier value in force.
    // Negative values are taken.
    const struct {
        const char* typed;
        float expected;  // after "2.5" was in force
    } cases[] = {
        {"-1.5", -1.5f}, {"7fr", 7.0f}, {"0", 2.5f}, {"", 2.5f}, {"0.000", 2.5f}, {"x", 2.5f},
    };
    for (const auto& box : boxes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(
                QStringLiteral("box %1, typed \"%2\"").arg(box.id).arg(c.typed).toStdString());
            // Puts a known value in force first, so that a kept 2.5 can be told from a default
            // such as 0 or 1 and from the value left by the case before.
            harness_.typeInto(box.id, "2.5");
            harness_.typeInto(box.id, c.typed);
            // The box keeps what was typed even when the setting does not follow: after "x" it
            // shows "x" while 2.5 stays in force.
            EXPECT_EQ(text(box.id), QLatin1String(c.typed));
            EXPECT_EQ(box.field(settings()), c.expected);
        }
    }
    // A minus typed into a box is text, not the speed key.
    EXPECT_EQ(harness_.context.speedPercent, 50);
    EXPECT_THAT(net_.log(), IsEmpty());
}

// The start frame box and the setting behind it both move to 10, the start of the uploaded move,
// and the slider takes the move's two ends as its range.
TEST_F(StepPageDialogTest, UploadShowsTheMoveLengthAndStartsFromTheMoveStart) {
    uploadMove();

    EXPECT_THAT(net_.log(), ElementsAre("0:GetMoveStart", "0:GetMoveEnd"));
    EXPECT_EQ(text(kMoveLengthBox), "240");
    EXPECT_EQ(text(kStartFrameBox), "10");
    EXPECT_EQ(settings().startFrame, 10.0f);
    EXPECT_EQ(control<QSlider>(kProgress)->minimum(), 10);
    EXPECT_EQ(control<QSlider>(kProgress)->maximum(), 250);
    EXPECT_TRUE(harness_.boxes.isEmpty());
}

TEST_F(StepPageDialogTest, FailedUploadShowsGetFailedAndKeepsTheRange) {
    uploadMove();
    // The second upload gets a good start, 30, but an error for the end. Had the start been taken
    // over before the end was known, the box and the slider's minimum would show 30; both must
    // stay at 10, from the first upload.
    net_.unit(0).errors[{5, 13}] = 4;
    net_.unit(0).answers[{5, 12}] = 30.0f;

    click(kUpload);

    EXPECT_EQ(text(kMoveLengthBox), "Get Failed");
    EXPECT_EQ(text(kStartFrameBox), "10");
    EXPECT_EQ(control<QSlider>(kProgress)->minimum(), 10);
    EXPECT_EQ(control<QSlider>(kProgress)->maximum(), 250);
    EXPECT_EQ(harness_.boxes.size(), 1) << "the exchange reports the error reply itself";
}

TEST_F(StepPageDialogTest, RunShowsItsFrameOnTheSliderTheLabelAndTheStatusBox) {
    uploadMove();
    auto* slider = control<QSlider>(kProgress);
    auto* label = control<QLabel>(kFrameLabel);

    click(kExecute);
    // The first frame is shown by the click itself, before any poll or tick has run.
    EXPECT_EQ(slider->value(), 10);
    EXPECT_EQ(label->text(), "10");
    EXPECT_EQ(label->accessibleDescription(), "10");
    EXPECT_TRUE(stepTimerRunning());
    tickUntil(StepState::StepSendGoto);
    EXPECT_EQ(text(kStepStatusBox), "Ready to Move to frame 10");

    // The label runs along under the slider from its start to its end (its inset is in pixels,
    // the slider's place in dialog units of the window's font).
    EXPECT_NEAR(label->x(), slider->x(), 3);
    // Goes to the last frame directly, without stepping the sequencer through the whole move, to
    // see the label at the far end.
    page().showFramePosition(250);
    EXPECT_EQ(label->text(), "250");
    EXPECT_EQ(slider->value(), 250);
    EXPECT_NEAR(label->geometry().right(), slider->geometry().right(), 4);
    EXPECT_EQ(label->y(), ui::DialogUnits(label->font()).yToPixels(162));
}

TEST_F(StepPageDialogTest, CameraBoxesApplyToTheNextExposure) {
    uploadMove();
    // Unit 1 is attached but its camera box is left unticked, so the missing 1:Expose further down
    // is due to the box and not to an absent unit.
    net_.attach(harness_.context, 1);
    click(kContinuous);
    click(kCameraUnit1);
    // Two exposures per take leave a moment between them, within one take, at which the camera
    // boxes can be changed.
    harness_.typeInto(kFramesPerTakeBox, "2");
    click(kExecute);
    tickUntil(StepState::StepWaitExposed);
    EXPECT_EQ(text(kStepStatusBox), "Expose frame 10");
    EXPECT_THAT(net_.log(), Contains("0:Expose"));
    EXPECT_THAT(net_.log(), Not(Contains("1:Expose")));

    // A click toggles: this unticks the camera of unit 1, and the next line ticks that of unit 2.
    // The sent log is then cleared, so it will hold the second exposure alone.
    click(kCameraUnit1);
    click(kCameraUnit2);
    net_.sent.clear();
    // The second exposure of the same take.
    tickUntil(StepState::StepExpose);
    tickUntil(StepState::StepWaitExposed);

    EXPECT_THAT(net_.log(), ElementsAre("1:Expose"));
}

// Escape goes further than the page's Stop button: it also unticks Continuous, in the box and in
// the sequencer's setting, so the mode is not left on for the next run.
TEST_F(StepPageDialogTest, StopKeysWhileSteppingUntickContinuousAndStopTheStepTimer) {
    uploadMove();
    click(kContinuous);
    click(kExecute);
    ASSERT_TRUE(stepTimerRunning());
    net_.sent.clear();

    QTest::keyClick(harness_.window.get(), Qt::Key_Escape);

    EXPECT_FALSE(control<QCheckBox>(kContinuous)->isChecked());
    EXPECT_EQ(settings().continuous, 0);
    EXPECT_FALSE(stepTimerRunning());
    EXPECT_THAT(net_.log(), ElementsAre("0:Stop"));
}

TEST_F(StepPageDialogTest, RunButtonsReachTheirOperations) {
    uploadMove();
    click(kContinuous);
    click(kExecute);
    net_.sent.clear();

    click(kStop);
    EXPECT_THAT(net_.log(), ElementsAre("0:Stop"));
    EXPECT_FALSE(stepTimerRunning());
    EXPECT_TRUE(control<QCheckBox>(kContinuous)->isChecked()) << "Stop keeps the mode";

    // After a Stop there is no run to step forward, so the button reports the state and asks for
    // the Run Button.
    click(kForwardStep);
    EXPECT_EQ(harness_.statusLine(), "Invalid Step State 1");
    EXPECT_EQ(harness_.boxes, QStringList{"System is not ready to step, use Run Button\n"});

    net_.sent.clear();
    // Goto is sent to a unit that is ready for it. The state is written straight into the
    // console's unit table, so no poll is needed for the page to see it.
    harness_.context.unitTable.units[0].runState = run_state::kGotoReady;
    click(kGoto);
    EXPECT_THAT(net_.log(), ElementsAre("0:Goto"));
    EXPECT_EQ(harness_.statusLine(), "Tarlo 1 sent Goto");
}

TEST_F(StepPageDialogTest, ProgressLineShowsTheRunAndAStoppedRunOffersAResume) {
    uploadMove();
    click(kContinuous);
    click(kCameraUnit1);
    auto* progress = control<QLabel>(kProgressLine);
    auto* resume = control<QPushButton>(kResume);
    EXPECT_EQ(progress->text(), "");
    EXPECT_FALSE(resume->isVisible());

    click(kExecute);
    EXPECT_EQ(progress->text(),
              "Frame 1 of 240, exposures 0 of 240, elapsed 0:00:00, estimating time left");
    EXPECT_EQ(progress->accessibleDescription(), progress->text());
    // The run starts at frame 10, so frame 12 is its third: 12 - 10 + 1 = 3. Frames 10 and 11 have
    // been exposed by one camera at one exposure each, hence 2 exposures.
    tickUntilFrame(12.0f);
    EXPECT_THAT(progress->text().toStdString(),
                ::testing::StartsWith("Frame 3 of 240, exposures 2 of 240, elapsed 0:00:00, left"));

    click(kStop);
    EXPECT_TRUE(resume->isVisible());
    EXPECT_EQ(resume->text(), "Resume from frame 11");
    EXPECT_EQ(progress->text(),
              "Step run: frames shot 2, exposures 2, elapsed 0:00:00; ended: "
              "stopped at frame 12");
    EXPECT_EQ(progress->accessibleDescription(), progress->text());

    // Resumed from the keyboard, the button goes and the keyboard stays on the page: a second
    // Return must not reach Cancel and ask to quit.
    net_.sent.clear();
    // Return goes to the button only, and the button then hides itself. Qt moves the focus on when
    // a focused widget is hidden, so the check below is on where it lands.
    resume->setFocus();
    QTest::keyClick(resume, Qt::Key_Return);
    EXPECT_FALSE(resume->isVisible());
    EXPECT_TRUE(harness_.window->tabs()->pageWindow(kStepTab)->isAncestorOf(
        harness_.window->focusWidget()));
    tickUntil(StepState::StepSendGoto);
    EXPECT_THAT(net_.log(), ElementsAre("0:ForwardRun", "0:Stop", "0:GotoFrame(12)"));
}

// The machine-state bar and the progress line show the same frame of the run at every step of it,
// however the poll and the step ticks fall, and the bar drops the run when it ends.
TEST_F(StepPageDialogTest, TheBarShowsTheFrameTheProgressLineShows) {
    uploadMove();
    click(kContinuous);
    click(kCameraUnit1);
    click(kExecute);
    const auto* progress = control<QLabel>(kProgressLine);
    const QLabel* summary = harness_.window->machineStateBar().summaryLine();
    // Both patterns capture the same part, such as "3 of 240", so the captures can be compared as
    // plain text although the sentences around them differ.
    const QRegularExpression progressFrame(QStringLiteral("^Frame (\\d+ of \\d+),"));
    const QRegularExpression barFrame(QStringLiteral("Step run frame (\\d+ of \\d+)"));
    for (int tick = 0; tick < 40; ++tick) {
        pollThenTick();
        const QString shown = progressFrame.match(progress->text()).captured(1);
        // Without this, a progress line showing no frame and a bar showing no run would both
        // capture an empty string and count as equal.
        ASSERT_FALSE(shown.isEmpty()) << progress->text().toStdString();
        EXPECT_EQ(barFrame.match(summary->text()).captured(1), shown)
            << "tick " << tick << ": " << summary->text().toStdString();
    }
    click(kStop);
    EXPECT_FALSE(summary->text().contains(QStringLiteral("Step run")))
        << summary->text().toStdString();
}

TEST_F(StepPageDialogTest, ProgressLineAndResumeUseTheFreeRowsUnderTheSlider) {
    uploadMove();
    click(kContinuous);
    click(kExecute);
    // The run must get under way and then be stopped, because Resume is hidden until there is a
    // stopped run to go on with.
    tickUntilFrame(11.0f);
    click(kStop);
    QWidget* pageWindow = harness_.window->tabs()->pageWindow(kStepTab);
    const ui::DialogUnits units = ui::LayoutUnits(*harness_.window);
    const struct {
        int id;
        QRect place;
    } added[] = {{kProgressLine, ui::Du(7, 172, 367, 20)}, {kResume, ui::Du(242, 212, 118, 14)}};
    for (const auto& c : added) {
        SCOPED_TRACE(c.id);
        QWidget* widget = control<QWidget>(c.id);
        EXPECT_EQ(widget->geometry(),
                  units.toPixels(c.place.x(), c.place.y(), c.place.width(), c.place.height()));
        EXPECT_TRUE(widget->isVisible());
        EXPECT_TRUE(pageWindow->rect().contains(widget->geometry()));
        // Direct children only: a widget nested in another has its geometry relative to that
        // parent, so the rectangles could not be compared. Hidden widgets may overlap, as they are
        // not seen.
        for (QWidget* other : pageWindow->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other != widget && other->isVisible()) {
                EXPECT_FALSE(widget->geometry().intersects(other->geometry()))
                    << other->objectName().toStdString() << " "
                    << other->accessibleName().toStdString();
            }
        }
    }
}

TEST_F(StepPageDialogTest, ProgressSliderIsReadableButTakesNoInput) {
    uploadMove();
    auto* slider = control<QSlider>(kProgress);
    // Code may still move the slider, as the run does. 100 lies well inside the range of 10 to
    // 250, so a step in either direction would show.
    slider->setValue(100);

    // Clicks near both ends, since one end alone could miss a slider that moves towards the click
    // in one direction.
    QTest::mouseClick(slider, Qt::LeftButton, {},
                      QPoint(slider->width() - 3, slider->height() / 2));
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(3, slider->height() / 2));
    const QPointF middle(slider->width() / 2.0, slider->height() / 2.0);
    QWheelEvent wheel(middle, slider->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &wheel);
    // QTest hands the keys to the slider itself, whether or not it can take focus, so this checks
    // that the slider ignores them and not merely that they fail to reach it.
    QTest::keyClick(slider, Qt::Key_End);
    QTest::keyClick(slider, Qt::Key_PageUp);

    EXPECT_EQ(slider->value(), 100);
    EXPECT_TRUE(slider->isEnabled());
    EXPECT_EQ(slider->focusPolicy(), Qt::NoFocus);

    // The middle button still stops everything over the slider.
    net_.sent.clear();
    // Ignoring input must not swallow this click: it has to get through the slider to the window's
    // stop handling, and the attached unit gets its Stop.
    QTest::mouseClick(slider, Qt::MiddleButton);
    EXPECT_THAT(net_.log(), ElementsAre("0:Stop"));
}

}  // namespace
}  // namespace orvanta

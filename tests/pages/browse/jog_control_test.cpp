/*
 * Exercises press-and-hold jogging from buttons and from a spring-back slider, with a fake network
 * recording what each unit is sent. A control's press writes the target and speed into the shared
 * console context and starts the jog repeat timer; each repeat tick then sends whatever that
 * context holds at the moment. Release or loss of the mouse stops the timer and sends a zero
 * speed. The tests fire the ticks by hand, so the order of presses, drags, ticks and error boxes
 * is exact.
 */
#include "pages/browse/jog_control.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/jog_repeat.h"
#include "tests/support/console_harness.h"
#include "tests/support/fake_unit_network.h"

namespace orvanta {
namespace {

using test_support::ConsoleHarness;
using test_support::FakeUnitNetwork;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Stands in for the slider widget: moving the thumb draws it, as a value change does.
class FakeSliderView : public BrowseSliderView {
public:
    void setSliderPosition(int newPosition) override {
        // Setting the position the thumb already has draws nothing, so a test that needs a draw
        // must move the thumb or call Drawn itself. The position is stored before the draw, so a
        // read made during it gets the new value.
        if (newPosition != position) {
            position = newPosition;
            slider->Drawn(position);
        }
    }
    int sliderPosition() const override { return position; }
    void drag(int newPosition) { setSliderPosition(newPosition); }

    int position = kBrowseSliderCentre;
    // Not owned. It stays null until the fixture's constructor sets it, and a move before that
    // would dereference null.
    BrowseSliderJog* slider = nullptr;
};

// Units 0, 2 and 5 connected; the main window's jog repeat driven by hand.
class JogControlTest : public ::testing::Test {
protected:
    JogControlTest() {
        for (int unit : {0, 2, 5}) {
            net_.attach(harness_.context, unit);
        }
        // The slider takes its view by reference at construction, so the link back from view to
        // slider can only be made once both exist.
        sliderView_.slider = &slider_;
    }

    // Calls the supervisor whether or not the timer is running, so a test about the timer having
    // stopped must ask repeating() as well.
    void repeatTick() { harness_.supervisor.onTimer(kJogRepeatTimerId); }
    // Two repeat rounds, each sending `speed` to every connected unit.
    void expectTwoRepeatRounds(const char* speed) {
        for (int round = 0; round < 2; ++round) {
            repeatTick();
            EXPECT_EQ(sent(), ToEveryUnit(speed)) << round;
        }
    }
    bool repeating() const { return harness_.mainTimers.isRunning(kJogRepeatTimerId); }
    // Empties the record as it reads it, so each expectation covers only the commands since the
    // previous call.
    std::vector<std::string> sent() {
        std::vector<std::string> log = net_.log();
        net_.sent.clear();
        return log;
    }
    // A jog of all units carries param 65535 in every command, whereas a single unit's button
    // carries that unit's number, as in "param 2".
    static std::vector<std::string> ToEveryUnit(const char* speed) {
        std::vector<std::string> lines;
        for (int unit : {0, 2, 5}) {
            lines.push_back(std::to_string(unit) + ":BrowseSpeed(" + speed + ", param 65535)");
        }
        return lines;
    }

    JogButton unitButton(int unit, float speed) {
        return JogButton{harness_.context, harness_.mainTimers, operations_, unit, speed};
    }

    // Members are built in this order and destroyed in reverse: the network must precede the
    // harness that uses it, and the view must precede the slider.
    FakeUnitNetwork net_;
    ConsoleHarness harness_{net_};
    Operations operations_{harness_.context};
    FakeSliderView sliderView_;
    BrowseSliderJog slider_{harness_.context, harness_.mainTimers, operations_, sliderView_};
    JogButton browseAllForwards_{harness_.context, harness_.mainTimers, operations_,
                                 kAllUnitsTarget, 1.0f};
};

TEST_F(JogControlTest, BrowseAllHeldRepeatsThenReleaseSendsZeroToEveryConnectedUnit) {
    browseAllForwards_.Press();
    EXPECT_EQ(sent(), ToEveryUnit("1"));
    EXPECT_EQ(harness_.mainTimers.periodOf(kJogRepeatTimerId), kJogRepeatPeriodMs);
    EXPECT_EQ(harness_.context.jogTarget, kAllUnitsTarget);
    EXPECT_EQ(harness_.context.jogSpeed, 1.0f);

    expectTwoRepeatRounds("1");

    browseAllForwards_.Release();
    EXPECT_EQ(sent(), ToEveryUnit("0"));
    EXPECT_FALSE(repeating());
    EXPECT_THAT(harness_.reporter.boxes, IsEmpty());
}

TEST_F(JogControlTest, BrowseAllJogsTheUnitsInTheTakeOnly) {
    harness_.supervisor.SetInTake(2, false);
    browseAllForwards_.Press();
    repeatTick();
    browseAllForwards_.Release();
    // Unit 2 is connected but out of the take, so press, one repeat and release give three rounds
    // of two commands, the closing zeros included.
    EXPECT_EQ(sent(), (std::vector<std::string>{
                          "0:BrowseSpeed(1, param 65535)", "5:BrowseSpeed(1, param 65535)",
                          "0:BrowseSpeed(1, param 65535)", "5:BrowseSpeed(1, param 65535)",
                          "0:BrowseSpeed(0, param 65535)", "5:BrowseSpeed(0, param 65535)"}));
}

TEST_F(JogControlTest, UnitButtonOfUnconnectedUnitStillSendsAndRepeats) {
    JogButton unit4Backwards = unitButton(4, -1.0f);

    unit4Backwards.Press();
    EXPECT_TRUE(repeating());
    EXPECT_EQ(harness_.context.jogTarget, 4);
    EXPECT_EQ(harness_.context.jogSpeed, -1.0f);
    repeatTick();
    unit4Backwards.Release();

    // No link to reach it: each of press, repeat and release is reported by the exchange.
    EXPECT_EQ(harness_.reporter.traces.size(), 3u);
    EXPECT_THAT(sent(), IsEmpty());
    EXPECT_FALSE(repeating());
}

TEST_F(JogControlTest, SliderDraggedToThreeQuartersRepeatsHalfSpeedAndSpringsBack) {
    // Unlike a button, the slider sends nothing on the press itself; its first speed goes out with
    // the first repeat tick.
    slider_.Press();
    EXPECT_THAT(sent(), IsEmpty());
    EXPECT_TRUE(repeating());

    // The centre is 50 and each side spans 50 positions, so 75 gives (75 - 50) / 50 = 0.5.
    sliderView_.drag(75);
    EXPECT_EQ(harness_.reporter.lastStatus(), "Slider at 0.50");
    expectTwoRepeatRounds("0.5");

    slider_.Release();
    EXPECT_EQ(sent(), ToEveryUnit("0"));
    EXPECT_EQ(sliderView_.position, kBrowseSliderCentre);
    EXPECT_EQ(harness_.reporter.lastStatus(), "Slider at 0.00");
    EXPECT_EQ(harness_.context.jogSpeed, 0.0f);
    EXPECT_FALSE(repeating());
}

// A click on the groove moves the thumb in the slider's own press handling, before the hold
// begins: the hold browses at the thumb's speed, not at rest.
TEST_F(JogControlTest, SliderPressThatMovedTheThumbBrowsesAtTheThumbsSpeed) {
    sliderView_.drag(60);
    slider_.Press();
    EXPECT_EQ(harness_.reporter.lastStatus(), "Slider at 0.20");
    expectTwoRepeatRounds("0.2");
}

// Positions off the scale are clamped: 130 would work out at 1.6 and -4 at -1.08, yet they give 1
// and -1.
TEST_F(JogControlTest, SliderPositionGivesSpeedWithinOneEitherWay) {
    const std::vector<std::pair<int, const char*>> cases{
        {0, "Slider at -1.00"}, {25, "Slider at -0.50"}, {50, "Slider at 0.00"},
        {51, "Slider at 0.02"}, {100, "Slider at 1.00"}, {130, "Slider at 1.00"},
        {-4, "Slider at -1.00"}};
    for (const auto& [position, text] : cases) {
        slider_.Drawn(position);
        EXPECT_EQ(harness_.reporter.lastStatus(), text);
        EXPECT_EQ(harness_.context.jogSpeed, SliderSpeed(position));
    }
    EXPECT_EQ(SliderSpeed(0), -1.0f);
    EXPECT_EQ(SliderSpeed(100), 1.0f);
}

TEST_F(JogControlTest, SliderMovedByKeyboardOnlyChangesTheJogState) {
    // A target left by another control, so that the draw's switch to all units shows.
    harness_.context.jogTarget = 2;

    slider_.Drawn(60);

    EXPECT_EQ(harness_.context.jogTarget, kAllUnitsTarget);
    EXPECT_EQ(harness_.context.jogSpeed, SliderSpeed(60));
    EXPECT_THAT(sent(), IsEmpty());
    EXPECT_FALSE(repeating());
}

TEST_F(JogControlTest, SliderDrawnWhileAButtonIsHeldTakesOverTheRepeat) {
    JogButton unit2Forwards = unitButton(2, 1.0f);
    unit2Forwards.Press();
    EXPECT_THAT(sent(), ElementsAre("2:BrowseSpeed(1, param 2)"));

    // The draw sends nothing itself but replaces the shared target and speed, so the button's
    // running repeat now sends zero to all three units instead of 1 to unit 2.
    slider_.Drawn(kBrowseSliderCentre);
    repeatTick();

    EXPECT_EQ(sent(), ToEveryUnit("0"));
}

TEST_F(JogControlTest, LosingTheMouseEndsAHoldAsTheReleaseWould) {
    JogButton unit2Forwards = unitButton(2, 1.0f);
    struct Case {
        const char* name;
        JogControl& control;
        std::vector<std::string> expectedEnd;
    };
    const std::vector<Case> cases{{"button", unit2Forwards, {"2:BrowseSpeed(0, param 2)"}},
                                  {"slider", slider_, ToEveryUnit("0")}};
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testCase.control.Press();
        // In the button's case this drag also points the shared jog state at all units, yet the
        // button's end must still send its zero to unit 2 alone.
        sliderView_.drag(90);
        sent();

        testCase.control.MouseLost();
        EXPECT_EQ(sent(), testCase.expectedEnd);
        EXPECT_FALSE(repeating());
        EXPECT_FALSE(testCase.control.held());

        // A hold ends once: whichever of release and mouse loss comes second finds nothing held
        // and sends nothing.
        testCase.control.Release();
        testCase.control.MouseLost();
        EXPECT_THAT(sent(), IsEmpty());
    }
    EXPECT_EQ(sliderView_.position, kBrowseSliderCentre);
}

TEST_F(JogControlTest, LettingGoInsideAnErrorBoxOfThePressStillStopsEveryUnit) {
    net_.unit(0).errors[{6, 6}] = 3;
    // The mouse is lost while Press is still on the stack. The zeros must follow the whole round
    // of 1s, or a unit reached late would be left moving.
    harness_.reporter.whileBoxOpen = [&] { browseAllForwards_.MouseLost(); };

    browseAllForwards_.Press();

    EXPECT_THAT(sent(),
                ElementsAre("0:BrowseSpeed(1, param 65535)", "2:BrowseSpeed(1, param 65535)",
                            "5:BrowseSpeed(1, param 65535)", "0:BrowseSpeed(0, param 65535)",
                            "2:BrowseSpeed(0, param 65535)", "5:BrowseSpeed(0, param 65535)"));
    EXPECT_FALSE(repeating());
    EXPECT_FALSE(browseAllForwards_.held());
}

TEST_F(JogControlTest, AStopEndsAHeldJogAndItsReleaseSendsNothingMore) {
    browseAllForwards_.Press();
    sent();
    // The stop also ends the hold, not just the timer; otherwise the later release would send zero
    // speeds after the Stops.
    harness_.supervisor.StopEverything();
    EXPECT_EQ(sent(), (std::vector<std::string>{"0:Stop", "2:Stop", "5:Stop"}));
    EXPECT_FALSE(repeating());
    browseAllForwards_.Release();
    EXPECT_THAT(sent(), IsEmpty());
    // The next press is a new jog.
    browseAllForwards_.Press();
    EXPECT_EQ(sent(), ToEveryUnit("1"));
}

TEST_F(JogControlTest, RepeatCannotFireInsideAnErrorBoxOfTheRelease) {
    browseAllForwards_.Press();
    sent();
    net_.unit(0).errors[{6, 6}] = 3;
    // The check mimics a real timer, which fires only while running. Release therefore has to stop
    // the repeat before sending its zeros, or a tick inside the box would add another round.
    harness_.reporter.whileBoxOpen = [&] {
        if (repeating()) {
            repeatTick();
        }
    };

    browseAllForwards_.Release();

    EXPECT_EQ(sent(), ToEveryUnit("0"));
}

}  // namespace
}  // namespace orvanta

#include "pad/sdl_pads.h"

#include <SDL2/SDL.h>
#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/jog_repeat.h"
#include "tests/support/console_harness.h"
#include "tests/support/fake_unit_network.h"
#include "tests/support/log_texts.h"

namespace orvanta {
namespace {

using test_support::ConsoleHarness;
using test_support::FakeUnitNetwork;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

constexpr const char* kPadName = "Orvanta Test Pad";
constexpr Sint16 kFullRight = 32767;
constexpr Sint16 kFullLeft = -32768;

int ThreadsOfThisProcess() {
    int threads = 0;
    DIR* tasks = opendir("/proc/self/task");
    while (const dirent* entry = readdir(tasks)) {
        threads += entry->d_name[0] != '.' ? 1 : 0;
    }
    closedir(tasks);
    return threads;
}

// A game controller made by SDL's virtual joystick driver: its buttons and axes are numbered as
// SDL numbers a game controller's, so the mapping SDL makes for it is the identity.
class VirtualPad {
public:
    void plug() {
        SDL_VirtualJoystickDesc description{};
        description.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        description.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        description.naxes = SDL_CONTROLLER_AXIS_MAX;
        description.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        description.name = kPadName;
        deviceIndex_ = SDL_JoystickAttachVirtualEx(&description);
        ASSERT_GE(deviceIndex_, 0) << SDL_GetError();
        joystick_ = SDL_JoystickOpen(deviceIndex_);
        ASSERT_NE(joystick_, nullptr) << SDL_GetError();
    }
    void unplug() {
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        SDL_JoystickDetachVirtual(deviceIndex_);
    }
    void button(SDL_GameControllerButton button, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
    }
    void stick(Sint16 value) {
        SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, value);
    }

private:
    int deviceIndex_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

// Units 0, 2 and 5 connected and browsing, the Speed at 100 %, one virtual controller read by
// the console's reader on the main window's timers, which the test fires by hand.
class PadTest : public ::testing::Test {
public:
    PadTest() {
        for (int unit : {0, 2, 5}) {
            net_.attach(harness_.context, unit, run_state::kBrowsing);
        }
        harness_.context.speedPercent = 100;
        harness_.context.unitTable.units[2].label = "Crane A";
    }
    // One tick of the reader, a period after the last.
    void read() {
        harness_.clock.advance(std::chrono::milliseconds(kPadReadPeriodMs));
        pads_->onTimer(kPadReadTimerId);
    }
    // The clock moves on with no read.
    void stall(std::chrono::milliseconds span) { harness_.clock.advance(span); }
    // The main window's jog repeat as the window dispatches it.
    void repeatTick() {
        jog_.onTimer(kJogRepeatTimerId);
        harness_.supervisor.onTimer(kJogRepeatTimerId);
    }
    VirtualPad& pad() { return pad_; }

protected:
    void SetUp() override {
        pads_.emplace(jog_, harness_.mainTimers, harness_.context.log, PadMapping{});
        ASSERT_TRUE(pads_->started());
        pad_.plug();
        read();
    }
    void TearDown() override {
        if (plugged()) {
            pad_.unplug();
        }
    }
    bool plugged() const { return pads_ && pads_->controllersOpen() > 0; }

    // Reads until `span` has passed, firing the jog repeat as its period comes round.
    void readFor(std::chrono::milliseconds span) {
        for (auto passed = std::chrono::milliseconds(0); passed < span;
             passed += std::chrono::milliseconds(kPadReadPeriodMs)) {
            read();
            if (passed.count() % kJogRepeatPeriodMs == 0) {
                repeatTick();
            }
        }
    }
    void engageAtFullSpeed() {
        pad_.button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
        pad_.stick(kFullRight);
        read();
        ASSERT_EQ(sent(), ToEveryUnit("1"));
    }
    std::vector<std::string> sent() {
        std::vector<std::string> log = net_.log();
        net_.sent.clear();
        return log;
    }
    static std::vector<std::string> ToEveryUnit(const char* speed) {
        std::vector<std::string> lines;
        for (int unit : {0, 2, 5}) {
            lines.push_back(std::to_string(unit) + ":BrowseSpeed(" + speed + ", param 65535)");
        }
        return lines;
    }
    static std::vector<std::string> StopToEveryUnit() { return {"0:Stop", "2:Stop", "5:Stop"}; }

    FakeUnitNetwork net_;
    ConsoleHarness harness_{net_};
    Operations operations_{harness_.context};
    JogTargetChoice target_{harness_.context.unitTable};
    PadJog jog_{
        harness_.context, harness_.supervisor, harness_.mainTimers, operations_, target_, 0.15f};
    std::optional<SdlPads> pads_;
    VirtualPad pad_;
};

TEST_F(PadTest, AControllerPluggedInIsFoundReadOftenAndLetGoWhenUnplugged) {
    EXPECT_EQ(pads_->controllersOpen(), 1u);
    EXPECT_EQ(harness_.mainTimers.periodOf(kPadReadTimerId), kPadReadPeriodMs);
    EXPECT_EQ(jog_.barText(), "Pad: jog all units in the take, 0 %");

    pad_.unplug();
    read();
    EXPECT_EQ(pads_->controllersOpen(), 0u);
    EXPECT_EQ(harness_.mainTimers.periodOf(kPadReadTimerId), kPadSearchPeriodMs);
    EXPECT_EQ(jog_.barText(), "");
    EXPECT_THAT(test_support::LogTexts(harness_.context.log),
                ::testing::IsSupersetOf({std::string("Pad connected: ") + kPadName,
                                         std::string("Pad unplugged: ") + kPadName}));
}

TEST_F(PadTest, ANameSdlDoesNotKnowIsToldAndTheDefaultUsed) {
    pad_.unplug();
    pads_.reset();
    pads_.emplace(jog_, harness_.mainTimers, harness_.context.log,
                  PadMapping{.deadman = "paddle9", .stop = "east", .axis = "wheel"});
    EXPECT_THAT(test_support::LogTexts(harness_.context.log),
                ::testing::IsSupersetOf(
                    {std::string("PadDeadman \"paddle9\" is not a controller button: "
                                 "leftshoulder is used"),
                     std::string("PadStop \"east\" is not a controller button: b is used"),
                     std::string("PadAxis \"wheel\" is not a controller axis: leftx is used")}));
    pad_.plug();
    read();
    engageAtFullSpeed();
}

TEST_F(PadTest, ReadingControllersStartsNoThread) {
    const int before = ThreadsOfThisProcess();
    engageAtFullSpeed();
    readFor(std::chrono::milliseconds(500));
    pad_.unplug();
    read();
    EXPECT_EQ(ThreadsOfThisProcess(), before);
}

TEST_F(PadTest, NothingMovesWithoutTheDeadman) {
    pad_.stick(kFullRight);
    readFor(std::chrono::milliseconds(500));
    EXPECT_THAT(sent(), IsEmpty());
    EXPECT_FALSE(harness_.mainTimers.isRunning(kJogRepeatTimerId));
}

TEST_F(PadTest, WhileTheDeadmanIsHeldTheSpeedIsRepeatedAndChangesGoOutAtMostEvery50Ms) {
    engageAtFullSpeed();
    repeatTick();
    EXPECT_EQ(sent(), ToEveryUnit("1"));

    // Three changes within 50 ms of each other: the first goes out at once, the last once the
    // spacing has passed, and the one between them never.
    harness_.clock.advance(kPadSendSpacing);
    pad_.stick(kFullLeft);
    read();
    EXPECT_EQ(sent(), ToEveryUnit("-1"));
    pad_.stick(-16384);
    read();
    pad_.stick(-24000);
    read();
    EXPECT_THAT(sent(), IsEmpty());
    for (int tick = 0; tick < 3; ++tick) {
        read();
    }
    EXPECT_THAT(sent(),
                ElementsAre(StartsWith("0:BrowseSpeed(-0.469"), StartsWith("2:BrowseSpeed(-0.469"),
                            StartsWith("5:BrowseSpeed(-0.469")));
}

// Each way a jog ends sends speed 0 at once, and nothing after it however long the stick stays
// deflected.
struct Ending {
    const char* name;
    std::function<void(PadTest&)> act;
};

class PadEndingTest : public PadTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(PadEndingTest, SendsSpeedZeroAtOnceAndNothingAfter) {
    engageAtFullSpeed();
    GetParam().act(*this);
    EXPECT_EQ(sent(), ToEveryUnit("0")) << GetParam().name;
    EXPECT_FALSE(harness_.mainTimers.isRunning(kJogRepeatTimerId));
    if (plugged()) {
        pad_.stick(kFullLeft);
    }
    readFor(std::chrono::milliseconds(1000));
    EXPECT_THAT(sent(), IsEmpty()) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Endings, PadEndingTest,
    ::testing::Values(
        Ending{"DeadmanReleased",
               [](PadTest& test) {
                   test.pad().button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
                   test.read();
               }},
        Ending{"Unplugged",
               [](PadTest& test) {
                   test.pad().unplug();
                   test.read();
               }},
        // The reads stop: the jog repeat's next round finds the controller silent.
        Ending{"EventsStalledAtTheRepeat",
               [](PadTest& test) {
                   test.stall(kPadSilenceLimit + std::chrono::milliseconds(10));
                   test.repeatTick();
               }},
        // The reads come back late: the first of them ends the jog before it reads anything.
        Ending{"EventsStalledAtTheNextRead",
               [](PadTest& test) {
                   test.stall(kPadSilenceLimit);
                   test.read();
               }}),
    [](const ::testing::TestParamInfo<Ending>& row) { return std::string(row.param.name); });

TEST_F(PadTest, CentringTheStickSendsZeroAtOnceAndAnotherDeflectionJogsAgain) {
    engageAtFullSpeed();
    pad_.stick(0);
    read();
    EXPECT_EQ(sent(), ToEveryUnit("0"));
    readFor(std::chrono::milliseconds(600));
    EXPECT_THAT(sent(), IsEmpty());

    pad_.stick(kFullLeft);
    read();
    EXPECT_EQ(sent(), ToEveryUnit("-1"));
}

TEST_F(PadTest, InsideTheDeadZoneTheStickSendsNothing) {
    pad_.button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    pad_.stick(static_cast<Sint16>(0.15 * kFullRight));
    readFor(std::chrono::milliseconds(400));
    EXPECT_THAT(sent(), IsEmpty());
}

// The stop button stops everything whether the dead-man is held or not, named with the
// controller in the log; a jog under way sends nothing after it, not even its speed 0.
class PadStopTest : public PadTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PadStopTest, TheStopButtonStopsEverythingWithOrWithoutTheDeadman) {
    const bool deadmanHeld = GetParam();
    if (deadmanHeld) {
        engageAtFullSpeed();
    }
    pad_.button(SDL_CONTROLLER_BUTTON_B, true);
    read();
    EXPECT_EQ(sent(), StopToEveryUnit());
    EXPECT_THAT(test_support::LogTexts(harness_.context.log),
                Contains(HasSubstr(std::string("Pad stop button (") + kPadName + ")")));
    pad_.button(SDL_CONTROLLER_BUTTON_B, false);
    pad_.stick(kFullLeft);
    readFor(std::chrono::milliseconds(600));
    EXPECT_THAT(sent(), IsEmpty());
    EXPECT_FALSE(jog_.engaged());
}

INSTANTIATE_TEST_SUITE_P(DeadmanHeldOrNot, PadStopTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& row) {
                             return std::string(row.param ? "DeadmanHeld" : "DeadmanReleased");
                         });

TEST_F(PadTest, AStopOfAnyKindWhileJoggingEndsTheJogUntilTheDeadmanIsPressedAgain) {
    engageAtFullSpeed();
    harness_.supervisor.StopKeyPressed("Esc key");
    EXPECT_EQ(sent(), StopToEveryUnit());
    readFor(std::chrono::milliseconds(600));
    EXPECT_THAT(sent(), IsEmpty());

    pad_.button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
    read();
    pad_.button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    read();
    EXPECT_EQ(sent(), ToEveryUnit("1"));
}

TEST_F(PadTest, TheDpadStepsTheTargetThroughTheTakeAndEachConnectedUnitShownInTheBar) {
    std::vector<std::string> shown;
    for (int press = 0; press < 4; ++press) {
        pad_.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
        read();
        pad_.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
        read();
        shown.push_back(jog_.barText());
    }
    EXPECT_THAT(shown, ElementsAre("Pad: jog unit 1, 0 %", "Pad: jog unit 3 Crane A, 0 %",
                                   "Pad: jog unit 6, 0 %", "Pad: jog all units in the take, 0 %"));
    pad_.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    read();
    pad_.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    read();
    pad_.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    read();
    EXPECT_EQ(jog_.barText(), "Pad: jog unit 3 Crane A, 0 %");

    // 0.4 of full speed: the square of the travel beyond the dead zone.
    pad_.button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    pad_.stick(22528);
    read();
    EXPECT_THAT(sent(),
                ElementsAre(AllOf(StartsWith("2:BrowseSpeed(0.3999"), EndsWith("param 2)"))));
    EXPECT_EQ(jog_.barText(), "Pad: jog unit 3 Crane A, 40 %");
}

TEST_F(PadTest, ADpadStepWhileJoggingStillsTheOldTargetThenJogsTheNewOne) {
    engageAtFullSpeed();
    pad_.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    read();
    EXPECT_EQ(sent(), ToEveryUnit("0"));
    readFor(kPadSendSpacing);
    EXPECT_THAT(sent(), ElementsAre("0:BrowseSpeed(1)"));
}

TEST_F(PadTest, AUnitOfTheTargetNotBrowsingIsToldInTheLog) {
    harness_.context.unitTable.units[5].runState = run_state::kGotoReady;
    engageAtFullSpeed();
    const auto& entries = harness_.context.log.entries();
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const LogEntry& entry) {
        return entry.unit == 5 && entry.text == "Pad: not in browse mode, not jogged";
    }));
}

}  // namespace
}  // namespace orvanta

/*
 * Runs a CuePlayer against fake units that act on the commands they get, and checks recording,
 * loading, GO and stops. A command changes the fake unit at once, but the console learns of a new
 * run state or frame through a status poll, which happens here just when a test calls poll(). Time
 * moves by hand as well, through the harness clock. Most checks therefore follow one path: Load or
 * Go, then poll, then compare the commands logged, the state of the cue and the text told.
 */
#include "pages/cues/cue_player.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "console/take_log.h"
#include "tests/support/console_harness.h"
#include "tests/support/fake_unit_network.h"
#include "tests/support/log_texts.h"

namespace orvanta {
namespace {

using std::chrono::milliseconds;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Compares major and minor together, so that a request can be tested against a named command code.
bool Is(const CommandFrame& frame, protocol::CommandCode code) {
    return protocol::CommandCode{frame.major, frame.minor} == code;
}

// Four units standing idle at frames 10, 20, 30 and 40, all in the take, which take a goto frame
// into Goto Ready and arrive at once on Goto; cue 3 'Crane up' takes units 1 to 3 to 100, 200
// and 300, cue 4 follows it.
class CuePlayerTest : public ::testing::Test {
public:
    CuePlayerTest() {
        net_.responder = [this](int unit, const CommandFrame& request) {
            actOn(unit, request);
            return std::optional<CommandFrame>();
        };
        for (int unit = 0; unit < 4; ++unit) {
            net_.attach(harness_.context, unit, 0, static_cast<float>(10 * (unit + 1)));
        }
        // This is the 4.2 s that the Load text names as the longest and from which the running cue
        // counts down.
        net_.unit(1).answers[{2, 10}] = 4.2f;
        Cue crane;
        crane.number = *CueNumber::Parse("3");
        crane.name = "Crane up";
        crane.targets = {100.0f, 200.0f, 300.0f};
        Cue next;
        next.number = *CueNumber::Parse("4");
        next.targets = {1.0f};
        player_.list().assign({crane, next});
    }

    // Plays the unit's side of a command. The change lands in the fake alone, so the context still
    // shows the old run state and frame until the next poll.
    void actOn(int unit, const CommandFrame& request) {
        test_support::FakeUnitNetwork::FakeUnit& fake = net_.unit(unit);
        // A command set up to be refused must not change the unit, so this check comes before the
        // others.
        if (fake.errors.count({request.major, request.minor}) != 0) {
            return;
        }
        // A goto frame is taken in a run state below 3 and just while takesGotoFrame_ allows it;
        // otherwise the unit stays as it is. The target is kept aside until Goto arrives.
        if (Is(request, protocol::command_code::kGotoFrame) && fake.runState < 3 &&
            takesGotoFrame_[unit]) {
            fake.runState = run_state::kGotoReady;
            targets_[unit] = request.values[0];
        } else if (Is(request, protocol::command_code::kStop)) {
            fake.runState = 0;
        } else if (Is(request, protocol::command_code::kGoto) &&
                   fake.runState == run_state::kGotoReady) {
            // Arrives with no time passing: the frame jumps to the stored target and the unit is
            // idle again. The cue still has to wait for a poll to see it.
            fake.runState = 0;
            fake.frame = targets_[unit];
        }
    }
    // The clock moves by one poll period before the timer fires, so that each pass also counts as
    // elapsed time for anything that waits with a bound.
    void poll() {
        harness_.clock.advance(milliseconds(kStatusPollPeriodMs));
        harness_.supervisor.onTimer(kStatusPollTimerId);
    }
    std::vector<std::string> sentTo(int unit) const {
        std::vector<std::string> sent;
        for (const std::string& line : net_.log()) {
            // The colon belongs to the prefix, so unit 1 would not match a line of unit 10.
            if (line.starts_with(std::to_string(unit) + ":")) {
                sent.push_back(line);
            }
        }
        return sent;
    }
    std::vector<std::string> gotos() const {
        std::vector<std::string> sent;
        for (const std::string& line : net_.log()) {
            // Matching the end of the line keeps out lines such as "0:GotoFrame(100)".
            if (line.ends_with(":Goto")) {
                sent.push_back(line);
            }
        }
        return sent;
    }
    // Needs a Load or Go before it, since the played cue is dereferenced unchecked.
    CueState state() const { return player_.played()->state; }

    test_support::FakeUnitNetwork net_;
    test_support::ConsoleHarness harness_{net_};
    std::array<float, kUnitCount> targets_{};
    // Cleared for a unit that should answer a goto frame without becoming ready. Entries past the
    // fourth start as false, but no such unit is attached.
    std::array<bool, kUnitCount> takesGotoFrame_ = {true, true, true, true};
    // No test calls it directly. It shares context and supervisor with the player, and the GO test
    // looks for take lines in that context's log.
    TakeLog takes_{harness_.context, harness_.supervisor};
    CuePlayer player_{harness_.context, harness_.supervisor};
};

TEST_F(CuePlayerTest, RecordTakesTheFramesPolledOfTheUnitsInTheTakeThatAnswer) {
    harness_.supervisor.SetInTake(3, false);
    poll();
    // Set after the poll, so that the poll cannot overwrite it. Unit 3, being out of the take, is
    // not even named among those left out, while unit 2 is.
    harness_.context.unitTable.units[2].notAnswering = true;
    player_.Select(0);

    const Recording recording = player_.Record();

    ASSERT_TRUE(recording.cue);
    // The recorded cue goes after the selected one, between 3 and 4, hence 3.5.
    EXPECT_EQ(recording.cue->number.text(), "3.5");
    EXPECT_EQ(recording.cue->targets[0], 10.0f);
    EXPECT_EQ(recording.cue->targets[1], 20.0f);
    EXPECT_EQ(recording.cue->units(), (std::vector<int>{0, 1}));
    EXPECT_EQ(recording.text, "Cue 3.5 recorded: Tarlo 1, 2 - left out: Tarlo 3 not answering");
}

TEST_F(CuePlayerTest, RecordIsRefusedWhenNoUnitReports) {
    for (int unit = 0; unit < 4; ++unit) {
        harness_.supervisor.SetInTake(unit, false);
    }
    const Recording recording = player_.Record();
    EXPECT_FALSE(recording.cue);
    EXPECT_EQ(recording.text, "Record refused: no unit in the take reports its frame");
}

// Every unit has its own target at once; the Load is told once the slow unit has answered too.
TEST_F(CuePlayerTest, LoadSendsEachUnitItsOwnTargetAtOnceAndWaitsForTheSlowOne) {
    // Has to be set before the Load, so that the very first answer of unit 1 is held back.
    net_.unit(1).holdReplies = true;
    std::optional<CommandOutcome> told;
    player_.Load(0, [&](const CommandOutcome& outcome) { told = outcome; });

    EXPECT_THAT(net_.log(),
                ElementsAre("0:GotoFrame(100)", "1:GotoFrame(200)", "2:GotoFrame(300)"));
    EXPECT_EQ(state(), CueState::Loading);
    EXPECT_FALSE(told);

    net_.releaseReplies(1);
    // The unit still holds its replies, so an answer to a request made during the first release
    // would wait for this second one.
    net_.releaseReplies(1);

    EXPECT_EQ(state(), CueState::Loaded);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->text, "Cue 3 'Crane up' loaded: 3/3 Goto Ready, longest 4.2 s (unit 2)");
    EXPECT_EQ(harness_.reporter.lastStatus(), told->text);
    EXPECT_EQ(player_.barText(), told->text);
    EXPECT_THAT(sentTo(3), IsEmpty());
}

TEST_F(CuePlayerTest, GoSendsGotoToEveryUnitOfTheCueAtOnceAndCompletesAsATake) {
    player_.Load(0);
    // Brings Goto Ready from the fake units into the context. Without it GO would find no unit
    // ready.
    poll();
    // Forgets the commands of the Load, so that the log below is that of GO alone.
    net_.sent.clear();

    player_.Go(0);

    EXPECT_THAT(net_.log(), ElementsAre("0:Goto", "1:Goto", "2:Goto"));
    // The fake units have already arrived, but no poll has shown it yet.
    EXPECT_EQ(state(), CueState::Running);
    harness_.clock.advance(std::chrono::milliseconds(1200));
    // 4.2 s less the 1.2 s just passed leaves 3.0 s.
    EXPECT_EQ(player_.barText(), "Cue 3 'Crane up' running, 3.0 s left");
    poll();
    EXPECT_EQ(state(), CueState::Complete);
    // Completing the cue moves the selection on to the next one, cue 4.
    EXPECT_EQ(player_.selected(), 1);
    EXPECT_THAT(test_support::LogTexts(harness_.context.log),
                Contains(HasSubstr("Take 1 Cue 3 'Crane up' completed")));
    EXPECT_THAT(test_support::LogTexts(harness_.context.log),
                Contains(HasSubstr("Tarlo 3 frame 30 to 300")));
}

TEST_F(CuePlayerTest, GoIsRefusedNamingEveryUnitNotReadyAndNothingMoves) {
    player_.Load(0);
    // The run state is changed in the fake and reaches the console by the poll, whereas
    // notAnswering is written to the context after it. Both units must then be named with their
    // own reason, leaving 1/3 ready.
    net_.unit(1).runState = run_state::kRunning;
    poll();
    harness_.context.unitTable.units[2].notAnswering = true;
    std::optional<CommandOutcome> told;

    player_.Go(0, [&](const CommandOutcome& outcome) { told = outcome; });

    EXPECT_THAT(gotos(), IsEmpty());
    ASSERT_TRUE(told);
    EXPECT_EQ(told->text,
              "Cue 3 'Crane up' GO refused: 1/3 ready - Tarlo 2 Running, Tarlo 3 not answering");
    // A refused GO leaves the cue loaded, so it can be tried again.
    EXPECT_EQ(state(), CueState::Loaded);
}

// GO on a cue not loaded loads it and goes at the first poll that shows every unit ready.
TEST_F(CuePlayerTest, GoOnACueNotLoadedLoadsItAndGoesOnceEveryUnitIsReady) {
    player_.Go(0);
    EXPECT_THAT(gotos(), IsEmpty());
    poll();
    EXPECT_THAT(gotos(), ElementsAre("0:Goto", "1:Goto", "2:Goto"));
}

TEST_F(CuePlayerTest, GoOnACueNotLoadedIsRefusedWhenAUnitIsNotReadyWithinTheBound) {
    // Unit 1 answers its goto frame without an error but stays idle, so the Load succeeds and
    // readiness is what fails.
    takesGotoFrame_[1] = false;
    std::optional<CommandOutcome> told;
    player_.Go(0, [&](const CommandOutcome& outcome) { told = outcome; });
    // Eight poll periods are enough to pass the bound; the refusal comes from within one of these
    // polls.
    for (int pass = 0; pass < 8; ++pass) {
        poll();
    }
    EXPECT_THAT(gotos(), IsEmpty());
    ASSERT_TRUE(told);
    EXPECT_THAT(told->text, HasSubstr("Cue 3 'Crane up' GO refused: 2/3 ready - Tarlo 2 "));
}

// A stop while a unit still loads ends the cue: nothing of it goes out afterwards, and GO again
// loads it afresh from where the units stand.
TEST_F(CuePlayerTest, AStopEndsTheCueAndNothingOfItGoesOutAfterwards) {
    net_.unit(1).holdReplies = true;
    player_.Go(0);

    harness_.supervisor.StopKeyPressed("Esc key");
    // Lifted before the release, so the late answer and anything after it flow freely. That answer
    // is the risk tested here: it must not bring the cue back to life after the stop.
    net_.unit(1).holdReplies = false;
    net_.releaseReplies(1);
    // Several polls give a leftover GO the chance to go out, which the empty list below rules out.
    for (int pass = 0; pass < 3; ++pass) {
        poll();
    }

    EXPECT_THAT(gotos(), IsEmpty());
    EXPECT_EQ(state(), CueState::Stopped);
    EXPECT_THAT(
        test_support::LogTexts(harness_.context.log),
        Contains(::testing::MatchesRegex("Cue 3 'Crane up' stopped [0-9:]+ \\(Esc key\\)")));
    net_.sent.clear();
    player_.Go(0);
    // A superset is enough because other requests may stand in the log, and the order is left
    // open.
    EXPECT_THAT(net_.log(), ::testing::IsSupersetOf(
                                {"0:GotoFrame(100)", "1:GotoFrame(200)", "2:GotoFrame(300)"}));
}

struct StopOfOneUnit {
    const char* name;
    int unit;
    // Unit 1 has a target in cue 3, so stopping it ends the cue. Unit 3 is attached and in the
    // take but has no target there, so the cue stays loaded.
    CueState after;
};

void PrintTo(const StopOfOneUnit& row, std::ostream* out) {
    *out << row.name;
}

class CuePlayerUnitStop : public CuePlayerTest,
                          public ::testing::WithParamInterface<StopOfOneUnit> {};

// The cue is loaded and polled first, so both rows start from Loaded and differ in the stopped
// unit alone.
TEST_P(CuePlayerUnitStop, EndsTheCueOnlyWhenTheUnitIsInIt) {
    player_.Load(0);
    poll();
    harness_.supervisor.StopUnits({GetParam().unit}, "Stop (Control page)");
    EXPECT_EQ(state(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Units, CuePlayerUnitStop,
                         ::testing::Values(StopOfOneUnit{"UnitInTheCue", 1, CueState::Stopped},
                                           StopOfOneUnit{"UnitNotInTheCue", 3, CueState::Loaded}),
                         [](const ::testing::TestParamInfo<StopOfOneUnit>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
}  // namespace orvanta

#include "pages/browse/browse_sync.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/console_harness.h"
#include "tests/support/fake_unit_network.h"
#include "tests/support/manual_timer_service.h"
#include "tests/support/recording_reporter.h"

namespace orvanta {
namespace {

using test_support::FakeUnitNetwork;
using test_support::ManualTimerService;
using test_support::RecordingReporter;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

constexpr std::int16_t kHhb = 0;
constexpr std::int16_t kGotoReady = run_state::kGotoReady;
constexpr std::int16_t kGoingTo = run_state::kGoingTo;
constexpr std::int16_t kBrowsing = run_state::kBrowsing;
constexpr std::int16_t kStoppingToo = run_state::kStoppingToo;
// The expected logs spell this out as GotoFrame(250), so the two have to change together.
constexpr float kMasterFrame = 250.0f;

// Master 0 standing at frame 250; the units report through hand-driven status poll passes.
class BrowseSyncTest : public ::testing::Test {
protected:
    BrowseSyncTest() { net_.attach(context_, 0, kHhb, kMasterFrame); }

    void attach(int unit, std::int16_t runState, float frame) {
        net_.attach(context_, unit, runState, frame);
    }
    // What the unit will report at the next poll pass.
    void report(int unit, std::int16_t runState, float frame) {
        // Changes only the fake unit. The sequence reads the unit table, which still holds the old
        // values until the next poll pass.
        net_.unit(unit).runState = runState;
        net_.unit(unit).frame = frame;
    }
    // One whole status poll pass, as the main window runs it.
    void pollPass() {
        beginPollPass();
        for (UnitSlot& slot : context_.unitTable.units) {
            ++slot.pollsFinished;
        }
    }
    // Starts a pass and takes its readings but leaves it unfinished, so a test can send commands
    // in the middle. The start count rises for units that are not connected too; only their
    // readings are left alone.
    void beginPollPass() {
        UnitTable& table = context_.unitTable;
        for (int unit = 0; unit < kUnitCount; ++unit) {
            ++table.units[unit].pollsStarted;
            if (table.isConnected(unit)) {
                table.units[unit].runState = net_.unit(unit).runState;
                table.units[unit].framePosition = net_.unit(unit).frame;
            }
        }
    }
    void syncTick() { sync_.onTimer(kSyncTimerId); }
    // The commands sent since the last call.
    std::vector<std::string> sent() {
        std::vector<std::string> log = net_.log();
        // Clearing the log makes each expectation cover only what was sent since the one before.
        net_.sent.clear();
        return log;
    }
    // Sync with units 1 and 2 off frame in an HHB state, then the first step: both get the
    // goto target and the sequence waits for their Goto Ready.
    void runToNeedsGoto() {
        attach(1, kHhb, 100.0f);
        attach(2, kHhb, 300.0f);
        sync_.Sync();
        pollPass();
        syncTick();
        // The helper depends on this state being reached; an ASSERT in a helper ends only the
        // helper, and the calling test runs on.
        ASSERT_EQ(sync_.syncState(), SyncState::NeedsGoto);
        report(1, kGotoReady, 100.0f);
        report(2, kGotoReady, 300.0f);
        pollPass();
        // Drops the commands and messages of the set-up, so that the tests see only what follows.
        sent();
        reporter_.clear();
    }

    FakeUnitNetwork net_;
    test_support::ConsoleHarness harness_{net_};
    ConsoleContext& context_ = harness_.context;
    RecordingReporter& reporter_ = harness_.reporter;
    ManualTimerService timers_;
    // Declared last because it keeps working with the context, the supervisor and the timers
    // above.
    BrowseSync sync_{context_, harness_.supervisor, timers_};
};

TEST_F(BrowseSyncTest, EveryoneOnFrameSendsNothingAndEndsFollowing) {
    attach(1, kHhb, kMasterFrame);
    attach(2, kBrowsing, kMasterFrame);
    // Starts the follow timer first, so the empty timer list at the end shows that Sync stopped
    // it, even with nothing to bring on frame.
    sync_.SyncBrowse();

    sync_.Sync();

    EXPECT_THAT(sent(), IsEmpty());
    EXPECT_THAT(reporter_.statuses, IsEmpty());
    EXPECT_THAT(timers_.running, IsEmpty());
}

TEST_F(BrowseSyncTest, MasterNotConnectedShowsItsIndexAndChangesNothing) {
    const std::vector<std::function<void(BrowseSync&)>> operations{
        [](BrowseSync& sync) { sync.Sync(); }, [](BrowseSync& sync) { sync.SyncBrowse(); }};
    attach(1, kBrowsing, 100.0f);
    sync_.setMasterUnit(3);
    for (const auto& operation : operations) {
        reporter_.clear();
        // Put in by hand as if both timers were running: a refused operation must leave them as
        // they are. Index 3 is shown to the operator as Master 4.
        timers_.running = {{kSyncTimerId, kSyncPeriodMs}, {kFollowTimerId, kFollowPeriodMs}};

        operation(sync_);

        EXPECT_THAT(reporter_.boxes, ElementsAre("Master 4 is not connected"));
        EXPECT_THAT(reporter_.statuses, IsEmpty());
        EXPECT_THAT(sent(), IsEmpty());
        EXPECT_EQ(timers_.running.size(), 2u);
    }
}

TEST_F(BrowseSyncTest, SequenceBringsOtherUnitsOntoMasterFrameTickByTick) {
    attach(1, kHhb, 100.0f);
    attach(2, kBrowsing, 300.0f);
    attach(3, kHhb, kMasterFrame);
    attach(5, kHhb, 10.0f);
    context_.unitTable.units[5].connected = 0;

    sync_.Sync();
    EXPECT_THAT(sent(), ElementsAre("1:Stop", "2:Stop"));
    EXPECT_THAT(reporter_.statuses, ElementsAre("Tarlo 2 sent Stop", "Tarlo 3 sent Stop"));
    EXPECT_THAT(timers_.running, ElementsAre(Pair(kSyncTimerId, kSyncPeriodMs)));

    // No poll since the Stops: unit 2 still shows Browsing, so only the follow pass acts.
    syncTick();
    EXPECT_THAT(sent(), ElementsAre("2:BrowseSpeed(-1)"));

    report(2, kStoppingToo, 300.0f);
    pollPass();
    reporter_.clear();
    syncTick();
    EXPECT_THAT(sent(), ElementsAre("1:GotoFrame(250)", "3:GotoFrame(250)"));
    EXPECT_THAT(reporter_.statuses, ElementsAre("Unit 3 is in state 9 SYNC_NEEDSSYNC"));
    EXPECT_EQ(sync_.syncState(), SyncState::NeedsSync);

    report(1, kGotoReady, 100.0f);
    report(2, kHhb, 300.0f);
    report(3, kGotoReady, kMasterFrame);
    pollPass();
    syncTick();
    EXPECT_THAT(sent(), ElementsAre("2:GotoFrame(250)"));
    EXPECT_EQ(sync_.syncState(), SyncState::NeedsGoto);

    report(2, kGotoReady, 300.0f);
    pollPass();
    syncTick();
    // Every goto time is asked at once, then every Goto goes out together.
    EXPECT_THAT(sent(), ElementsAre("1:GetGotoTime", "2:GetGotoTime", "3:GetGotoTime", "1:Goto",
                                    "2:Goto", "3:Goto"));
    EXPECT_EQ(sync_.syncState(), SyncState::NeedsBrowse);

    report(1, kGoingTo, 180.0f);
    report(2, kHhb, kMasterFrame);
    report(3, kHhb, kMasterFrame);
    pollPass();
    syncTick();
    EXPECT_THAT(sent(), ElementsAre("2:BrowseMode", "3:BrowseMode"));

    report(1, kHhb, kMasterFrame);
    report(2, kBrowsing, kMasterFrame);
    report(3, kBrowsing, kMasterFrame);
    pollPass();
    syncTick();
    EXPECT_THAT(sent(), ElementsAre("1:BrowseMode"));
    EXPECT_EQ(sync_.syncState(), SyncState::NeedsBrowse);

    // In sync only once a poll after the last BrowseMode shows every unit browsing on frame.
    report(1, kBrowsing, kMasterFrame);
    pollPass();
    syncTick();
    EXPECT_THAT(sent(), IsEmpty());
    EXPECT_EQ(reporter_.lastStatus(), "All Browsing in Sync now");
    EXPECT_EQ(sync_.syncState(), SyncState::Done);
    EXPECT_THAT(timers_.running, IsEmpty());
    EXPECT_THAT(reporter_.boxes, IsEmpty());
}

TEST_F(BrowseSyncTest, StepWaitsForPollPassBegunAfterItsCommands) {
    attach(1, kBrowsing, 100.0f);
    attach(2, kHhb, 300.0f);
    // A pass under way when the Stops go out may have read the units before them.
    beginPollPass();
    sync_.Sync();
    for (UnitSlot& slot : context_.unitTable.units) {
        ++slot.pollsFinished;
    }
    syncTick();
    // The pass has finished but began before the Stops, so unit 2 gets no GotoFrame although the
    // table shows it in HHB. The follow pass does not wait for a new pass and still steers unit 1.
    EXPECT_THAT(sent(), ElementsAre("1:Stop", "2:Stop", "1:BrowseSpeed(1)"));

    report(1, kHhb, 100.0f);
    pollPass();
    syncTick();
    EXPECT_THAT(sent(), ElementsAre("1:GotoFrame(250)", "2:GotoFrame(250)"));

    report(1, kGotoReady, 100.0f);
    pollPass();
    syncTick();
    // Unit 1 goes ahead alone: unit 2 has its target but does not show Goto Ready yet.
    EXPECT_THAT(sent(), ElementsAre("1:GetGotoTime", "1:Goto"));

    // Unit 1 shows Goto Ready until the next pass; asked again it would refuse the Goto.
    syncTick();
    EXPECT_THAT(sent(), IsEmpty());

    report(1, kGoingTo, 150.0f);
    report(2, kGotoReady, 300.0f);
    pollPass();
    syncTick();
    EXPECT_THAT(sent(), ElementsAre("2:GetGotoTime", "2:Goto"));
    EXPECT_EQ(sync_.syncState(), SyncState::NeedsBrowse);
    EXPECT_THAT(reporter_.boxes, IsEmpty());
}

// A master whose link is lost has only a stale frame to sync to: Sync refuses it.
TEST_F(BrowseSyncTest, ALostMasterIsRefusedAndNothingIsSent) {
    attach(1, kHhb, 100.0f);
    // Closing the link differs from being not connected: the slot stays attached with its last
    // frame, and the operator gets a different message.
    context_.link(0).close();
    sync_.Sync();
    EXPECT_THAT(reporter_.boxes, ElementsAre("Master 1 is not answering: its link is lost"));
    EXPECT_THAT(sent(), IsEmpty());
    EXPECT_FALSE(timers_.isRunning(kSyncTimerId));
}

// The first Sync's Gotos wait on a slow unit when the operator presses Sync again, the master
// having moved on: the older pass ends there, and never sets its state over the newer one.
TEST_F(BrowseSyncTest, ASecondSyncEndsTheFirstOnesPassWaitingOnASlowUnit) {
    runToNeedsGoto();
    // Unit 1 answers its goto time and unit 2 does not, which leaves the step waiting before any
    // Goto is sent.
    net_.unit(2).holdReplies = true;
    syncTick();
    EXPECT_THAT(sent(), ElementsAre("1:GetGotoTime", "2:GetGotoTime"));

    // Written straight into the table, since Sync takes its target from there. At 300 the unit at
    // index 2 is on frame and only unit 1 needs a Stop.
    context_.unitTable.units[0].framePosition = 300.0f;
    sync_.Sync();
    // The old answer arrives only now, after the second Sync has set its target and state, which
    // it must not disturb.
    net_.releaseReplies(2);
    EXPECT_EQ(sync_.syncTarget(), 300.0f);
    EXPECT_EQ(sync_.syncState(), SyncState::NeedsSync);
    // Unit 3 stands on the new target already; the old pass sends no Goto after the new Stop.
    EXPECT_THAT(sent(), ElementsAre("1:Stop"));
}

// The first Sync's tick waits on a slow unit when Sync is pressed again: its timer ends at the
// press, so a tick already due sends nothing while the new Stops wait for their replies.
TEST_F(BrowseSyncTest, ASecondSyncEndsTheFirstOnesTimerWithATickAlreadyDue) {
    runToNeedsGoto();
    net_.unit(2).holdReplies = true;
    syncTick();
    EXPECT_THAT(sent(), ElementsAre("1:GetGotoTime", "2:GetGotoTime"));

    context_.unitTable.units[0].framePosition = 260.0f;
    sync_.Sync();
    EXPECT_THAT(sent(), ElementsAre("1:Stop", "2:Stop"));
    pollPass();
    syncTick();
    EXPECT_THAT(sent(), IsEmpty());

    net_.releaseReplies(2);
    EXPECT_EQ(sync_.syncState(), SyncState::NeedsSync);
    EXPECT_TRUE(timers_.isRunning(kSyncTimerId));
    EXPECT_THAT(reporter_.boxes, IsEmpty());
}

// A Sync that finds every unit on the master's frame sends nothing, and the earlier sequence
// does not go on behind it either.
TEST_F(BrowseSyncTest, ASyncFindingEveryoneOnFrameEndsTheEarlierSequence) {
    runToNeedsGoto();
    context_.unitTable.units[1].framePosition = kMasterFrame;
    context_.unitTable.units[2].framePosition = kMasterFrame;

    sync_.Sync();
    syncTick();

    EXPECT_THAT(sent(), IsEmpty());
    EXPECT_THAT(timers_.running, IsEmpty());
    EXPECT_EQ(sync_.syncState(), SyncState::Done);
}

// Browsing is not being in sync: a unit browsing off the master's frame is steered on each
// tick until a poll after its last speed shows it there.
TEST_F(BrowseSyncTest, AFollowerBrowsingOffTheMastersFrameKeepsTheSyncSteering) {
    runToNeedsGoto();
    syncTick();
    ASSERT_EQ(sync_.syncState(), SyncState::NeedsBrowse);
    sent();
    report(1, kBrowsing, 258.0f);
    report(2, kBrowsing, kMasterFrame);
    pollPass();

    syncTick();
    EXPECT_THAT(sent(), ElementsAre("1:BrowseSpeed(-0.8)"));
    EXPECT_EQ(sync_.syncState(), SyncState::NeedsBrowse);
    EXPECT_TRUE(timers_.isRunning(kSyncTimerId));
    EXPECT_THAT(reporter_.statuses, IsEmpty());

    // A unit whose link is lost is not known to be anywhere.
    report(1, kBrowsing, kMasterFrame);
    pollPass();
    context_.link(2).close();
    syncTick();
    EXPECT_THAT(reporter_.statuses, IsEmpty());

    net_.attach(context_, 2, kBrowsing, kMasterFrame);
    pollPass();
    syncTick();
    EXPECT_THAT(sent(), IsEmpty());
    EXPECT_EQ(reporter_.lastStatus(), "All Browsing in Sync now");
    EXPECT_FALSE(timers_.isRunning(kSyncTimerId));
}

// Sync Browse pressed before Sync's Stops were answered: the later press wins, following.
TEST_F(BrowseSyncTest, SyncBrowsePressedWhileSyncWaitsForItsStopsWins) {
    attach(1, kHhb, 100.0f);
    net_.unit(1).holdReplies = true;
    sync_.Sync();
    sync_.SyncBrowse();
    // The Stop's late answer would be the moment for Sync to carry on; it must not start the sync
    // timer over the following.
    net_.releaseReplies(1);
    EXPECT_TRUE(timers_.isRunning(kFollowTimerId));
    EXPECT_FALSE(timers_.isRunning(kSyncTimerId));
}

struct GotoTimeCase {
    const char* name;
    float seconds;
    std::int16_t error;
    std::vector<std::string> expectedSent;
    std::vector<std::string> expectedBoxes;
};

// Test output names the case instead of dumping its bytes.
void PrintTo(const GotoTimeCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class GotoTimeLimit : public BrowseSyncTest, public ::testing::WithParamInterface<GotoTimeCase> {};

TEST_P(GotoTimeLimit, OneSecondPassesLongerOrFailedAborts) {
    const GotoTimeCase& testCase = GetParam();
    runToNeedsGoto();
    // The pair {2, 10} selects the goto time request, as the error text in the cases shows. Only
    // unit 1 is changed, so unit 2's answer never causes the abort.
    net_.unit(1).answers[{2, 10}] = testCase.seconds;
    net_.unit(1).errors[{2, 10}] = testCase.error;

    syncTick();

    EXPECT_EQ(sent(), testCase.expectedSent);
    EXPECT_EQ(reporter_.boxes, testCase.expectedBoxes);
    // A case expects an abort exactly when it lists boxes. The last box must then also be the last
    // status.
    const bool aborted = !testCase.expectedBoxes.empty();
    if (aborted) {
        EXPECT_EQ(reporter_.lastStatus(), testCase.expectedBoxes.back());
    }
    EXPECT_EQ(sync_.syncState(), aborted ? SyncState::Done : SyncState::NeedsBrowse);
    EXPECT_EQ(timers_.isRunning(kSyncTimerId), !aborted);
}

// One second is still allowed. Every comparison with NaN is false, so a plain test for more than
// one second would let it through. In the error case the 0.5 s would pass as a time; the error has
// to win, and it shows two boxes.
INSTANTIATE_TEST_SUITE_P(
    BrowseSync, GotoTimeLimit,
    ::testing::Values(GotoTimeCase{"ExactlyOneSecond",
                                   1.0f,
                                   0,
                                   {"1:GetGotoTime", "2:GetGotoTime", "1:Goto", "2:Goto"},
                                   {}},
                      GotoTimeCase{"TwoAndAHalfSeconds",
                                   2.5f,
                                   0,
                                   {"1:GetGotoTime", "2:GetGotoTime"},
                                   {"Goto on Tarlo 2 too long  2.5 seconds - aborting Sync"}},
                      GotoTimeCase{"NotANumber",
                                   std::numeric_limits<float>::quiet_NaN(),
                                   0,
                                   {"1:GetGotoTime", "2:GetGotoTime"},
                                   {"Goto on Tarlo 2 too long  nan seconds - aborting Sync"}},
                      GotoTimeCase{"ErrorReply",
                                   0.5f,
                                   6,
                                   {"1:GetGotoTime", "2:GetGotoTime"},
                                   {"Function 2 10 Not Done\n",
                                    "Goto time of Tarlo 2 not received - aborting Sync"}}),
    [](const ::testing::TestParamInfo<GotoTimeCase>& row) { return row.param.name; });

// The reply frame then holds another command's bytes (here a duration of 0.5 s): the sync is
// aborted for the failure, never passed or refused on a value the unit did not give.
TEST_F(BrowseSyncTest, ABrokenGotoTimeExchangeAbortsWithItsOwnFailure) {
    runToNeedsGoto();
    net_.unit(1).broken = true;

    syncTick();
    harness_.clock.advance(std::chrono::milliseconds(0));

    EXPECT_THAT(reporter_.boxes, ElementsAre("Goto time of Tarlo 2 not received - aborting Sync"));
    // Unit 1's failed request leaves no log entry, and unit 2 is still asked, because the requests
    // go out together.
    EXPECT_THAT(sent(), ElementsAre("2:GetGotoTime"));
    EXPECT_EQ(sync_.syncState(), SyncState::Done);
}

// The gotos go out together only once every goto time is in: one too long holds back them all.
TEST_F(BrowseSyncTest, OneGotoTooLongAbortsBeforeAnyGotoGoesOut) {
    runToNeedsGoto();
    // Joins when the others are already waiting with their targets. It shows Goto Ready, so its
    // goto time is asked along with theirs.
    attach(3, kGotoReady, 90.0f);
    net_.unit(2).answers[{2, 10}] = 3.0f;

    syncTick();

    EXPECT_THAT(sent(), ElementsAre("1:GetGotoTime", "2:GetGotoTime", "3:GetGotoTime"));
    const std::string abort = "Goto on Tarlo 3 too long  3.0 seconds - aborting Sync";
    EXPECT_EQ(reporter_.lastStatus(), abort);
    EXPECT_THAT(reporter_.boxes, ElementsAre(abort));
    EXPECT_FALSE(timers_.isRunning(kSyncTimerId));
}

struct FollowCase {
    float unitFrame;
    float damping;
    std::vector<std::string> expectedSent;
};

// The speed is master frame less unit frame, divided by the damping and limited to the range -1 to
// 1: at frame 245 with damping 20 it is 5 / 20 = 0.25. A unit on frame is sent nothing.
TEST_F(BrowseSyncTest, FollowPassSendsFrameErrorOverDampingToBrowsingUnits) {
    const std::vector<FollowCase> cases{
        {240.0f, 10.0f, {"1:BrowseSpeed(1)"}},
        {260.0f, 10.0f, {"1:BrowseSpeed(-1)"}},
        {kMasterFrame, 10.0f, {}},
        {245.0f, 20.0f, {"1:BrowseSpeed(0.25)"}},
        {249.5f, 1.0f, {"1:BrowseSpeed(0.5)"}},
        // Never beyond full speed, however far off and however little damped.
        {-50.0f, 3.0f, {"1:BrowseSpeed(1)"}},
        {500.0f, 1.0f, {"1:BrowseSpeed(-1)"}},
    };
    // Far off the master's frame but not browsing, so it must stay out of every expected log.
    attach(2, kHhb, 100.0f);
    attach(1, kBrowsing, 0.0f);
    sync_.SyncBrowse();
    EXPECT_THAT(timers_.running, ElementsAre(Pair(kFollowTimerId, kFollowPeriodMs)));
    for (const FollowCase& testCase : cases) {
        context_.unitTable.units[1].framePosition = testCase.unitFrame;
        sync_.setDamping(testCase.damping);

        sync_.onTimer(kFollowTimerId);

        EXPECT_EQ(sent(), testCase.expectedSent) << testCase.unitFrame;
    }
}

// A follower out of the take is never stopped, steered or brought onto the master's frame.
TEST_F(BrowseSyncTest, FollowersOutOfTheTakeAreLeftAlone) {
    attach(1, kHhb, 100.0f);
    attach(2, kBrowsing, 300.0f);
    harness_.supervisor.SetInTake(2, false);

    sync_.Sync();
    EXPECT_THAT(sent(), ElementsAre("1:Stop"));
    syncTick();
    EXPECT_THAT(sent(), IsEmpty()) << "no follow pass for the browsing unit out of the take";
    report(1, kHhb, 100.0f);
    pollPass();
    syncTick();
    EXPECT_THAT(sent(), ElementsAre("1:GotoFrame(250)"));

    harness_.supervisor.SetInTake(1, false);
    sync_.SyncBrowse();
    sync_.onTimer(kFollowTimerId);
    EXPECT_THAT(sent(), IsEmpty());
}

TEST_F(BrowseSyncTest, FollowPassAlsoRunsOnSyncTicks) {
    attach(1, kHhb, 100.0f);
    attach(2, kBrowsing, kMasterFrame);
    sync_.Sync();
    sent();
    report(0, kBrowsing, 255.0f);
    pollPass();

    syncTick();
    // The goto target stays at the 250 taken when Sync was pressed, while the follow pass uses the
    // master's present 255: 5 frames over a damping of 10 give 0.5.
    EXPECT_THAT(sent(), ElementsAre("1:GotoFrame(250)", "2:BrowseSpeed(0.5)"));
    syncTick();
    // Without a new poll pass the sequence step waits, but the follow pass sends its speed again
    // at each tick.
    EXPECT_THAT(sent(), ElementsAre("2:BrowseSpeed(0.5)"));
}

TEST_F(BrowseSyncTest, MasterChangedWhileFollowingIsFollowedAtTheNextPass) {
    report(0, kBrowsing, 100.0f);
    attach(1, kBrowsing, 95.0f);
    attach(2, kBrowsing, 102.0f);
    pollPass();
    sync_.SyncBrowse();
    sync_.onTimer(kFollowTimerId);
    EXPECT_THAT(sent(), ElementsAre("1:BrowseSpeed(0.5)", "2:BrowseSpeed(-0.2)"));

    sync_.setMasterUnit(2);
    sync_.onTimer(kFollowTimerId);

    // Unit 2 at frame 102 is now the master and gets no speed itself; the old master at 100 is
    // steered like the others, by 2 / 10 = 0.2, and unit 1 at 95 by 0.7.
    EXPECT_THAT(sent(), ElementsAre("0:BrowseSpeed(0.2)", "1:BrowseSpeed(0.7)"));
}

TEST_F(BrowseSyncTest, SyncBrowseEndsTheSequenceWhereItStands) {
    runToNeedsGoto();

    sync_.SyncBrowse();
    pollPass();
    sync_.onTimer(kFollowTimerId);

    EXPECT_THAT(timers_.running, ElementsAre(Pair(kFollowTimerId, kFollowPeriodMs)));
    // The state is left as it was; it is the stopped sync timer that ends the sequence. Both units
    // show Goto Ready, not Browsing, so the follow pass sends nothing either.
    EXPECT_EQ(sync_.syncState(), SyncState::NeedsGoto);
    EXPECT_THAT(sent(), IsEmpty());
}

TEST_F(BrowseSyncTest, StopAllStopsBothTimersAndEveryConnectedUnitWithTheMaster) {
    attach(1, kBrowsing, 100.0f);
    attach(2, kHhb, 0.0f);
    attach(4, kGoingTo, 0.0f);
    context_.unitTable.units[2].connected = 0;
    timers_.running = {{kSyncTimerId, kSyncPeriodMs}, {kFollowTimerId, kFollowPeriodMs}};

    sync_.StopAll();

    EXPECT_THAT(sent(), ElementsAre("0:Stop", "1:Stop", "4:Stop"));
    EXPECT_THAT(timers_.running, IsEmpty());
    // Unlike the Stops sent by Sync, these are not reported to the operator.
    EXPECT_THAT(reporter_.statuses, IsEmpty());
    EXPECT_THAT(reporter_.boxes, IsEmpty());
}

TEST_F(BrowseSyncTest, TickFallingDueInsideItsOwnErrorBoxIsDropped) {
    attach(1, kHhb, 100.0f);
    attach(2, kBrowsing, 300.0f);
    sync_.Sync();
    report(2, kHhb, 300.0f);
    pollPass();
    sent();
    net_.unit(1).errors[{2, 0}] = 3;
    // The nested poll pass gives the inner tick fresh readings with both units still in HHB, so it
    // would have reason to send the targets again. One GotoFrame to each unit shows that the tick
    // was dropped.
    reporter_.whileBoxOpen = [&] {
        pollPass();
        syncTick();
    };

    syncTick();

    EXPECT_THAT(sent(), ElementsAre("1:GotoFrame(250)", "2:GotoFrame(250)"));
    EXPECT_THAT(reporter_.boxes, ElementsAre("Function 2 0 Illegal run state\n"));
}

// A refusal's box holds back no step of the sync: with it still open, the next tick goes on
// from where the refusal left the sequence.
TEST_F(BrowseSyncTest, AnOpenErrorBoxHoldsBackNoStepOfTheSync) {
    attach(1, kHhb, 100.0f);
    attach(2, kHhb, 300.0f);
    sync_.Sync();
    pollPass();
    sent();
    net_.unit(1).errors[{2, 0}] = 3;
    reporter_.holdBoxes = true;
    syncTick();
    EXPECT_THAT(sent(), ElementsAre("1:GotoFrame(250)", "2:GotoFrame(250)"));

    report(2, kGotoReady, 300.0f);
    pollPass();
    syncTick();
    EXPECT_THAT(sent(), ElementsAre("2:GetGotoTime", "2:Goto"));
    EXPECT_EQ(reporter_.openBoxes.size(), 1u);
}

TEST_F(BrowseSyncTest, FollowPassFallingDueInsideItsOwnErrorBoxIsDropped) {
    attach(1, kBrowsing, 240.0f);
    attach(2, kBrowsing, 245.0f);
    // Makes unit 1's BrowseSpeed fail, so that the error box opens in the middle of the pass.
    net_.unit(1).errors[{6, 6}] = 3;
    reporter_.whileBoxOpen = [&] { sync_.onTimer(kFollowTimerId); };
    sync_.SyncBrowse();

    sync_.onTimer(kFollowTimerId);

    // Unit 1 appears once, so the inner pass sent nothing, and the outer one went on to unit 2
    // after the failure.
    EXPECT_THAT(sent(), ElementsAre("1:BrowseSpeed(1)", "2:BrowseSpeed(0.5)"));
}

}  // namespace
}  // namespace orvanta

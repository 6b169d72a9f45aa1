#include "unitlink/open_unit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/console_harness.h"
#include "tests/support/fake_unit_network.h"

namespace orvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Zero-based, so the texts below call it unit 3 while the network log shows it as "2:".
constexpr int kUnit = 2;
constexpr std::uint32_t kStudioAddress = 0x0A000005;  // 10.0.0.5

// A console with unit 3 about to be opened over a fake network.
struct OpenUnitFixture {
    // Tells the fake network which unit the next connection belongs to. It must be set before
    // open(), or the requests could not be found under this index.
    OpenUnitFixture() { net.unitForNextConnect = kUnit; }

    // Uses the destination as it stands at the call, so changes to it belong before open().
    void open() { console.supervisor.Open(kUnit, destination); }
    const UnitSlot& slot() const { return console.context.unitTable.units[kUnit]; }
    const std::string& button() const { return console.stripView.connectButtons[kUnit]; }

    // Must stay above `console`, which is built from it.
    test_support::FakeUnitNetwork net;
    test_support::ConsoleHarness console{net};
    // Both flags, useName and local, start as false, so a test that changes neither connects by
    // address.
    UnitDestination destination{kStudioAddress, "rig-c", 53025, false, false};
};

// Success needs no box. The button shows the destination's own name, "rig-c", although the lookup
// by address gave "localhost", which appears only in the trace.
TEST(OpenUnit, ByAddressConnectsMarksConnectedAndAsksTheVersion) {
    OpenUnitFixture harness;
    harness.open();
    EXPECT_THAT(harness.net.connectAttempts,
                ElementsAre(std::pair{kStudioAddress, std::uint16_t{53025}}));
    EXPECT_EQ(harness.slot().connected, 1);
    EXPECT_EQ(harness.button(), "rig-c");
    EXPECT_THAT(harness.console.reporter.statuses, ElementsAre("Connected to Tarlo Api Server 3"));
    EXPECT_THAT(harness.net.log(), ElementsAre("2:GetVersion"));
    EXPECT_THAT(harness.console.reporter.boxes, IsEmpty());
    EXPECT_THAT(harness.console.reporter.traces,
                ElementsAre("This machine is console-host\n", "Host is localhost\n"));
}

TEST(OpenUnit, LocalIgnoresAddressAndNameAndUsesLoopback) {
    OpenUnitFixture harness;
    // Both flags are set to show that local wins over useName. The port is still taken from the
    // destination: 6000 is used with the loopback address.
    harness.destination.local = true;
    harness.destination.useName = true;
    harness.destination.port = 6000;
    harness.open();
    EXPECT_THAT(harness.net.connectAttempts,
                ElementsAre(std::pair{kLocalAddress, std::uint16_t{6000}}));
    EXPECT_EQ(harness.slot().connected, 1);
}

// The lookup gives two addresses, and the single recorded attempt shows that the second is not
// tried once the first has connected.
TEST(OpenUnit, ByNameConnectsToTheFirstResolvedAddress) {
    OpenUnitFixture harness;
    harness.destination.useName = true;
    harness.net.nameLookup = HostEntry{"rig-c.studio", {0xC0A80007, 0xC0A80008}};
    harness.net.addressLookup.reset();  // a resolved name needs no reverse entry
    harness.open();
    EXPECT_THAT(harness.net.connectAttempts,
                ElementsAre(std::pair{0xC0A80007u, std::uint16_t{53025}}));
    EXPECT_THAT(harness.console.reporter.traces,
                ElementsAre("This machine is console-host\n", "Host is rig-c.studio\n"));
}

TEST(OpenUnit, EmptyNameShowsConnected) {
    OpenUnitFixture harness;
    harness.destination.hostName.clear();
    harness.open();
    EXPECT_EQ(harness.button(), "Connected");
}

// The second attempt is made to fail on purpose. If it succeeded, the link would be up either way;
// after a refusal, a link still up could only be the old one.
TEST(OpenUnit, ReopeningTakesTheOldLinkDownFirst) {
    OpenUnitFixture harness;
    harness.open();
    ASSERT_TRUE(harness.console.context.link(kUnit).isUp());
    harness.net.connectError = wsa_error::kConnectionRefused;
    harness.open();
    EXPECT_FALSE(harness.console.context.link(kUnit).isUp());
    EXPECT_EQ(harness.slot().connected, 0);
    EXPECT_EQ(harness.button(), "Refused");
}

// With no reverse name an address is still reached; the button then names it by its digits.
TEST(OpenUnit, AnAddressWithoutAReverseNameIsConnectedAndShownAsItsAddress) {
    // The failed reverse lookup is traced but raises no box and does not stop the connection. The
    // button shows the digits even though the destination still has the name "rig-c".
    OpenUnitFixture harness;
    harness.net.addressLookup.reset();
    harness.open();
    EXPECT_EQ(harness.slot().connected, 1);
    EXPECT_EQ(harness.button(), "10.0.0.5");
    EXPECT_THAT(harness.console.reporter.boxes, IsEmpty());
    EXPECT_THAT(
        harness.console.reporter.traces,
        ElementsAre("This machine is console-host\n", "Getting host by address 10.0.0.5 failed\n"));
}

// While the connect is pending, unit 0 is polled and stopped as usual, and the unit being opened
// receives nothing. When the bound passes, the operator sees the same "Refused" texts as for a
// real refusal.
TEST(OpenUnit, AConnectThatNeverAnswersEndsAtItsBoundWhileTheOtherUnitsGoOn) {
    OpenUnitFixture harness;
    harness.net.attach(harness.console.context, 0, 7);
    harness.net.holdConnects = true;
    harness.open();
    EXPECT_EQ(harness.button(), "Connecting");
    harness.console.supervisor.StatusPoll();
    harness.console.supervisor.StopEverything();
    EXPECT_THAT(harness.net.log(true), ElementsAre("0:GetStatus", "0:GetFrame", "0:Stop"));
    harness.console.clock.advance(kConnectTimeout);
    EXPECT_EQ(harness.button(), "Refused");
    EXPECT_THAT(harness.console.reporter.boxes, ElementsAre("Connection Refused"));
}

// The supervisor must not wait for the lookup: the poll of unit 0 goes through while the name is
// still unresolved.
TEST(OpenUnit, ASlowNameLookupHoldsUpNothingAndADisconnectEndsIt) {
    OpenUnitFixture harness;
    harness.net.attach(harness.console.context, 0);
    harness.net.holdLookups = true;
    harness.destination.useName = true;
    harness.open();
    harness.console.supervisor.StatusPoll();
    EXPECT_THAT(harness.net.log(true), ElementsAre("0:GetStatus", "0:GetFrame"));
    // The disconnect comes before the lookup is finished. The late result must then be ignored: no
    // connect follows, and the button keeps "Disconnected".
    harness.console.supervisor.DisconnectUnit(kUnit);
    harness.net.finishHeldLookups();
    EXPECT_TRUE(harness.net.connectAttempts.empty());
    EXPECT_EQ(harness.button(), "Disconnected");
}

// Every line the log holds about an Open names the unit, and every box is titled with it and
// the host the Open tried.
void ExpectEveryBoxAndLineAboutTheUnit(const OpenUnitFixture& fixture, const char* title) {
    for (const BoxMessage& box : fixture.console.reporter.boxMessages) {
        EXPECT_EQ(box.unit, kUnit) << box.text;
        EXPECT_EQ(box.title, title) << box.text;
    }
    for (const LogEntry& entry : fixture.console.context.log.entries()) {
        EXPECT_EQ(entry.unit, kUnit) << entry.text;
    }
}

TEST(OpenUnit, EveryFailureShowsItsTexts) {
    struct Case {
        const char* name;
        std::function<void(OpenUnitFixture&)> arrange;
        const char* button;
        std::vector<std::string> boxes;
        std::vector<std::string> traces;
        const char* title;
    };
    const std::vector<Case> cases = {
        {"name not resolved",
         [](OpenUnitFixture& t) {
             t.destination.useName = true;
             t.net.nameLookup.reset();
         },
         "Not Found",
         {"Tarlo Host not found on remote machine rig-c", "Not Found"},
         {"This machine is console-host\n", "Getting host by name rig-c failed\n",
          "Getting host by name rig-c failed\n"},
         "Unit 3 - rig-c"},
        {"refused",
         [](OpenUnitFixture& t) { t.net.connectError = wsa_error::kConnectionRefused; },
         "Refused",
         {"Connection Refused"},
         {"This machine is console-host\n", "Host is localhost\n",
          "Host name 10.0.0.5, port 53025 to Tarlo Api 3 could not be connected, \n"
          "The attempt to connect was forcefully rejected.\n"},
         "Unit 3 - 10.0.0.5"},
        {"refused by name",
         [](OpenUnitFixture& t) {
             t.destination.useName = true;
             t.net.connectError = wsa_error::kTimedOut;
         },
         "Refused",
         {"Connection Refused"},
         {"This machine is console-host\n", "Host is unit.example\n",
          "Host name rig-c, port 53025 to Tarlo Api 3 could not be connected, \n"
          "Attempt to connect timed out without establishing a connection.\n"},
         "Unit 3 - rig-c"},
        {"refused, the unit named",
         [](OpenUnitFixture& t) {
             t.console.context.unitTable.units[kUnit].label = "Crane A";
             t.net.connectError = wsa_error::kConnectionRefused;
         },
         "Refused",
         {"Connection Refused"},
         {"This machine is console-host\n", "Host is localhost\n",
          "Host name 10.0.0.5, port 53025 to Tarlo Api 3 could not be connected, \n"
          "The attempt to connect was forcefully rejected.\n"},
         "Unit 3 Crane A - 10.0.0.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenUnitFixture fixture;
        c.arrange(fixture);
        fixture.open();
        EXPECT_EQ(fixture.button(), c.button);
        EXPECT_EQ(fixture.console.reporter.boxes, c.boxes);
        EXPECT_EQ(fixture.console.reporter.traces, c.traces);
        EXPECT_EQ(fixture.slot().connected, 0);
        EXPECT_FALSE(fixture.console.context.link(kUnit).isUp());
        EXPECT_THAT(fixture.net.log(), IsEmpty());
        ExpectEveryBoxAndLineAboutTheUnit(fixture, c.title);
    }
}

TEST(OpenUnit, VersionChecksWarnButKeepTheUnitConnected) {
    const struct {
        float version;
        std::int16_t error;
        std::vector<std::string> boxes;
    } cases[] = {
        {1.07f, 0, {}},
        {1.10f, 0, {}},
        {1.06f, 0, {"Api Connected to old version 1.06, should be at least 1.07"}},
        {1.10f,
         5,
         {"Function 0 0 No Target Tracking\n",
          "Api Connected but was closed by remote Tarlo code 5"}},
    };
    for (const auto& c : cases) {
        OpenUnitFixture fixture;
        fixture.net.unit(kUnit).answers[{0, 0}] = c.version;
        if (c.error != 0) {
            fixture.net.unit(kUnit).errors[{0, 0}] = c.error;
        }
        fixture.open();
        EXPECT_EQ(fixture.console.reporter.boxes, c.boxes) << c.version;
        EXPECT_EQ(fixture.slot().connected, 1);
        EXPECT_EQ(fixture.button(), "rig-c");
        ExpectEveryBoxAndLineAboutTheUnit(fixture, "Unit 3 - localhost");
    }
}

}  // namespace
}  // namespace orvanta

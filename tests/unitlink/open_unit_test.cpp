#include "unitlink/open_unit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/console_rig.h"
#include "tests/support/fake_unit_network.h"

namespace orvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kUnit = 2;
constexpr std::uint32_t kStudioAddress = 0x0A000005;  // 10.0.0.5

// A console with unit 3 about to be opened over a fake network.
struct OpenUnitRig {
    OpenUnitRig() { net.unitForNextConnect = kUnit; }

    void open() { console.window.Open(kUnit, destination); }
    const UnitSlot& slot() const { return console.context.unitTable.units[kUnit]; }
    const std::string& button() const { return console.windowView.connectButtons[kUnit]; }

    testing::FakeUnitNetwork net;
    testing::ConsoleRig console{net};
    UnitDestination destination{kStudioAddress, "rig-c", 53025, false, false};
};

TEST(OpenUnit, ByAddressConnectsMarksConnectedAndAsksTheVersion) {
    OpenUnitRig rig;
    rig.open();
    EXPECT_THAT(rig.net.connectAttempts,
                ElementsAre(std::pair{kStudioAddress, std::uint16_t{53025}}));
    EXPECT_EQ(rig.slot().connected, 1);
    EXPECT_EQ(rig.button(), "rig-c");
    EXPECT_THAT(rig.console.reporter.statuses, ElementsAre("Connected to Tarlo Api Server 3"));
    EXPECT_THAT(rig.net.log(), ElementsAre("2:GetVersion"));
    EXPECT_THAT(rig.console.reporter.boxes, IsEmpty());
    EXPECT_THAT(rig.console.reporter.traces,
                ElementsAre("This machine is console-host\n", "Host is localhost\n"));
}

TEST(OpenUnit, LocalIgnoresAddressAndNameAndUsesLoopback) {
    OpenUnitRig rig;
    rig.destination.local = true;
    rig.destination.useName = true;
    rig.destination.port = 6000;
    rig.open();
    EXPECT_THAT(rig.net.connectAttempts,
                ElementsAre(std::pair{kLocalAddress, std::uint16_t{6000}}));
    EXPECT_EQ(rig.slot().connected, 1);
}

TEST(OpenUnit, ByNameConnectsToTheFirstResolvedAddress) {
    OpenUnitRig rig;
    rig.destination.useName = true;
    rig.net.nameLookup = HostEntry{"rig-c.studio", {0xC0A80007, 0xC0A80008}};
    rig.net.addressLookup.reset();  // a resolved name needs no reverse entry
    rig.open();
    EXPECT_THAT(rig.net.connectAttempts, ElementsAre(std::pair{0xC0A80007u, std::uint16_t{53025}}));
    EXPECT_THAT(rig.console.reporter.traces,
                ElementsAre("This machine is console-host\n", "Host is rig-c.studio\n"));
}

TEST(OpenUnit, EmptyNameShowsConnected) {
    OpenUnitRig rig;
    rig.destination.hostName.clear();
    rig.open();
    EXPECT_EQ(rig.button(), "Connected");
}

TEST(OpenUnit, ReopeningTakesTheOldLinkDownFirst) {
    OpenUnitRig rig;
    rig.open();
    ASSERT_TRUE(rig.console.context.link(kUnit).isUp());
    rig.net.connectError = wsa_error::kConnectionRefused;
    rig.open();
    EXPECT_FALSE(rig.console.context.link(kUnit).isUp());
    EXPECT_EQ(rig.slot().connected, 0);
    EXPECT_EQ(rig.button(), "Refused");
}

// With no reverse name an address is still reached; the button then names it by its digits.
TEST(OpenUnit, AnAddressWithoutAReverseNameIsConnectedAndShownAsItsAddress) {
    OpenUnitRig rig;
    rig.net.addressLookup.reset();
    rig.open();
    EXPECT_EQ(rig.slot().connected, 1);
    EXPECT_EQ(rig.button(), "10.0.0.5");
    EXPECT_THAT(rig.console.reporter.boxes, IsEmpty());
    EXPECT_THAT(rig.console.reporter.traces,
                ElementsAre("This machine is console-host\n",
                            "Getting host by address 10.0.0.5 failed\n"));
}

TEST(OpenUnit, AConnectThatNeverAnswersEndsAtItsBoundWhileTheOtherUnitsGoOn) {
    OpenUnitRig rig;
    rig.net.attach(rig.console.context, 0, 7);
    rig.net.holdConnects = true;
    rig.open();
    EXPECT_EQ(rig.button(), "Connecting");
    rig.console.window.StatusPoll();
    rig.console.window.StopEverything();
    EXPECT_THAT(rig.net.log(true), ElementsAre("0:GetStatus", "0:GetFrame", "0:Stop"));
    rig.console.clock.advance(kConnectTimeout);
    EXPECT_EQ(rig.button(), "Refused");
    EXPECT_THAT(rig.console.reporter.boxes, ElementsAre("Connection Refused"));
}

TEST(OpenUnit, ASlowNameLookupHoldsUpNothingAndADisconnectEndsIt) {
    OpenUnitRig rig;
    rig.net.attach(rig.console.context, 0);
    rig.net.holdLookups = true;
    rig.destination.useName = true;
    rig.open();
    rig.console.window.StatusPoll();
    EXPECT_THAT(rig.net.log(true), ElementsAre("0:GetStatus", "0:GetFrame"));
    rig.console.window.DisconnectUnit(kUnit);
    rig.net.finishHeldLookups();
    EXPECT_TRUE(rig.net.connectAttempts.empty());
    EXPECT_EQ(rig.button(), "Disconnected");
}

TEST(OpenUnit, EveryFailureShowsItsTexts) {
    struct Case {
        const char* name;
        std::function<void(OpenUnitRig&)> arrange;
        const char* button;
        std::vector<std::string> boxes;
        std::vector<std::string> traces;
    };
    const std::vector<Case> cases = {
        {"socket creation",
         [](OpenUnitRig& t) { t.net.failCreate = true; },
         "Socket Failed",
         {"Make Socket Failed"},
         {"Socket could not be created on local machine for Tarlo 3\n"
          "No buffer space is available. The socket cannot be connected.\n"}},
        {"name not resolved",
         [](OpenUnitRig& t) {
             t.destination.useName = true;
             t.net.nameLookup.reset();
         },
         "Not Found",
         {"Tarlo Host not found on remote machine rig-c", "Not Found"},
         {"This machine is console-host\n", "Getting host by name rig-c failed\n",
          "Getting host by name rig-c failed\n"}},
        {"refused",
         [](OpenUnitRig& t) { t.net.connectError = wsa_error::kConnectionRefused; },
         "Refused",
         {"Connection Refused"},
         {"This machine is console-host\n", "Host is localhost\n",
          "Host name 10.0.0.5, port 53025 to Tarlo Api 3 could not be connected, \n"
          "The attempt to connect was forcefully rejected.\n"}},
        {"refused by name",
         [](OpenUnitRig& t) {
             t.destination.useName = true;
             t.net.connectError = wsa_error::kTimedOut;
         },
         "Refused",
         {"Connection Refused"},
         {"This machine is console-host\n", "Host is unit.example\n",
          "Host name rig-c, port 53025 to Tarlo Api 3 could not be connected, \n"
          "Attempt to connect timed out without establishing a connection.\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenUnitRig fixture;
        c.arrange(fixture);
        fixture.open();
        EXPECT_EQ(fixture.button(), c.button);
        EXPECT_EQ(fixture.console.reporter.boxes, c.boxes);
        EXPECT_EQ(fixture.console.reporter.traces, c.traces);
        EXPECT_EQ(fixture.slot().connected, 0);
        EXPECT_FALSE(fixture.console.context.link(kUnit).isUp());
        EXPECT_THAT(fixture.net.log(), IsEmpty());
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
        OpenUnitRig fixture;
        fixture.net.unit(kUnit).answers[{0, 0}] = c.version;
        if (c.error != 0) {
            fixture.net.unit(kUnit).errors[{0, 0}] = c.error;
        }
        fixture.open();
        EXPECT_EQ(fixture.console.reporter.boxes, c.boxes) << c.version;
        EXPECT_EQ(fixture.slot().connected, 1);
        EXPECT_EQ(fixture.button(), "rig-c");
    }
}

}  // namespace
}  // namespace orvanta

// The pure parts of OSC: the settings' two list formats and the address space.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "osc/osc_address.h"
#include "osc/osc_settings.h"

namespace orvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Entries are split at commas and trimmed of spaces and tabs, and blank ones between commas vanish
// without a problem. An entry must be four plain decimal parts from 0 to 255: 300 is too big, 01
// has a leading zero, 10.0.0 has three parts, and a name such as localhost is not looked up.
TEST(OscAllow, TakesDottedAddressesAndTellsEachEntryLeftOut) {
    const OscAllowList list =
        ParseOscAllow(" 127.0.0.1,192.168.1.20 ,, 10.0.0.300, localhost, 10.0.0.01, 10.0.0,\t");
    EXPECT_THAT(list.addresses, ElementsAre("127.0.0.1", "192.168.1.20"));
    EXPECT_THAT(list.problems,
                ElementsAre("OSC: OscAllow entry \"10.0.0.300\" is not an IPv4 address; it is "
                            "left out",
                            "OSC: OscAllow entry \"localhost\" is not an IPv4 address; it is left "
                            "out",
                            "OSC: OscAllow entry \"10.0.0.01\" is not an IPv4 address; it is left "
                            "out",
                            "OSC: OscAllow entry \"10.0.0\" is not an IPv4 address; it is left "
                            "out"));
    EXPECT_TRUE(list.allows("192.168.1.20"));
    EXPECT_FALSE(list.allows("192.168.1.2"));
    EXPECT_FALSE(list.allows(""));
}

// A list without addresses must shut everyone out, even loopback, and not mean "no limit". Blank
// entries are not mistakes, so no problem is told.
TEST(OscAllow, AnEmptyListAllowsNobody) {
    for (const char* text : {"", " ", ",,"}) {
        const OscAllowList list = ParseOscAllow(text);
        EXPECT_THAT(list.addresses, IsEmpty()) << '"' << text << '"';
        EXPECT_THAT(list.problems, IsEmpty()) << '"' << text << '"';
        EXPECT_FALSE(list.allows("127.0.0.1"));
    }
}

// Unlike OscAllow, this list takes localhost and stores it as 127.0.0.1. Spaces around the colon
// are dropped too, 65535 is the highest port, and the comma at the end adds neither a peer nor a
// problem.
TEST(OscStopPeers, TakesAddressColonPortAndLocalhost) {
    const OscStopPeers list =
        ParseOscStopPeers("192.168.1.20:9000, localhost:9001 ,10.0.0.5 : 65535,");
    EXPECT_THAT(list.peers,
                ElementsAre(OscEndpoint{"192.168.1.20", 9000}, OscEndpoint{"127.0.0.1", 9001},
                            OscEndpoint{"10.0.0.5", 65535}));
    EXPECT_THAT(list.problems, IsEmpty());
}

TEST(OscStopPeers, LeavesOutEntriesWithoutAnAddressAndAPort) {
    // Entries fail for a missing port, a port outside 1 to 65535 (0 and 65536 are the nearest
    // misses), trailing letters, a sign, a host name other than localhost, or an address that is
    // absent or too short.
    for (const char* entry :
         {"192.168.1.20", "192.168.1.20:", "192.168.1.20:0", "192.168.1.20:65536",
          "192.168.1.20:90x", "192.168.1.20:-1", "console2:9000", ":9000", "1.2.3:9000"}) {
        // A good entry comes first to show that a bad one costs only itself: the peer before it
        // stays in the list.
        const OscStopPeers list = ParseOscStopPeers(std::string("127.0.0.1:9000, ") + entry);
        EXPECT_THAT(list.peers, ElementsAre(OscEndpoint{"127.0.0.1", 9000})) << entry;
        EXPECT_THAT(list.problems, ElementsAre("OSC: OscStopPeers entry \"" + std::string(entry) +
                                               "\" is not IPv4-address:port; it is left out"));
    }
}

// Members that a row leaves out of its request take the defaults of OscRequest, and the test
// compares those too.
struct AddressCase {
    // Becomes the last part of the test's name, so it must be unique in the table and cannot hold
    // the slashes of the address.
    const char* name;
    const char* address;
    OscRequest request;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing row as its address
// rather than as raw bytes.
void PrintTo(const AddressCase& row, std::ostream* out) {
    *out << row.address;
}

class OscAddressRow : public ::testing::TestWithParam<AddressCase> {};

TEST_P(OscAddressRow, ReadsAsItsRequest) {
    const OscRequest request = ParseOscAddress(GetParam().address);
    const OscRequest& expected = GetParam().request;
    EXPECT_EQ(request.kind, expected.kind);
    // Addresses count units from 1, requests from 0: /orvanta/unit/10/goto_frame must give unit 9.
    EXPECT_EQ(request.unit, expected.unit);
    // Step rows expect action Stop beside a stepAction such as Execute, so neither says anything
    // alone: look at kind before reading them.
    EXPECT_EQ(request.action, expected.action);
    EXPECT_EQ(request.stepAction, expected.stepAction);
}

using K = OscRequestKind;
using A = RemoteAction;
using S = RemoteStepAction;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Addresses, OscAddressRow, ::testing::Values(
    AddressCase{"AllForwardRun", "/orvanta/all/forward_run", {K::AllUnits, 0, A::ForwardRun}},
    AddressCase{"AllBackwardRun", "/orvanta/all/backward_run", {K::AllUnits, 0, A::BackwardRun}},
    AddressCase{"AllGotoFrame", "/orvanta/all/goto_frame", {K::AllUnits, 0, A::GotoFrame}},
    AddressCase{"AllGoto", "/orvanta/all/goto", {K::AllUnits, 0, A::Goto}},
    AddressCase{"AllShoot", "/orvanta/all/shoot", {K::AllUnits, 0, A::Shoot}},
    AddressCase{"AllStop", "/orvanta/all/stop", {K::AllUnits, 0, A::Stop}},
    AddressCase{"Unit1Shoot", "/orvanta/unit/1/shoot", {K::OneUnit, 0, A::Shoot}},
    AddressCase{"Unit10GotoFrame", "/orvanta/unit/10/goto_frame", {K::OneUnit, 9, A::GotoFrame}},
    AddressCase{"Unit3Stop", "/orvanta/unit/3/stop", {K::OneUnit, 2, A::Stop}},
    AddressCase{"Unit7Status", "/orvanta/unit/7/status", {K::UnitStatus, 6}},
    AddressCase{"Unit0", "/orvanta/unit/0/stop", {K::NoSuchUnit}},
    AddressCase{"Unit11", "/orvanta/unit/11/shoot", {K::NoSuchUnit}},
    AddressCase{"UnitLeadingZero", "/orvanta/unit/03/stop", {K::NoSuchUnit}},
    AddressCase{"UnitSign", "/orvanta/unit/+3/stop", {K::NoSuchUnit}},
    AddressCase{"UnitWord", "/orvanta/unit/three/status", {K::NoSuchUnit}},
    AddressCase{"UnitPattern", "/orvanta/unit/*/stop", {K::NoSuchUnit}},
    AddressCase{"UnitUnknownVerb", "/orvanta/unit/3/jump", {K::Unknown}},
    AddressCase{"UnitWithoutVerb", "/orvanta/unit/3", {K::Unknown}},
    AddressCase{"StepExecute", "/orvanta/step/execute", {K::Step, 0, A::Stop, S::Execute}},
    AddressCase{"StepForwardStep", "/orvanta/step/forward_step",
                {K::Step, 0, A::Stop, S::ForwardStep}},
    AddressCase{"StepResume", "/orvanta/step/resume", {K::Step, 0, A::Stop, S::Resume}},
    AddressCase{"StepStop", "/orvanta/step/stop", {K::Step, 0, A::Stop, S::Stop}},
    AddressCase{"Stop", "/orvanta/stop", {K::StopEverything}},
    AddressCase{"Status", "/orvanta/status", {K::Status}},
    AddressCase{"Subscribe", "/orvanta/subscribe", {K::Subscribe}},
    AddressCase{"Unsubscribe", "/orvanta/unsubscribe", {K::Unsubscribe}},
    AddressCase{"Reply", "/orvanta/reply", {K::Answer}},
    AddressCase{"Alarm", "/orvanta/alarm", {K::Answer}},
    AddressCase{"UnitState", "/orvanta/unit/2/state", {K::Answer}},
    AddressCase{"UnitFrame", "/orvanta/unit/2/frame", {K::Answer}},
    AddressCase{"PatternStop", "/orvanta/*", {K::Unknown}},
    AddressCase{"AllPattern", "/orvanta/all/*", {K::Unknown}},
    AddressCase{"TrailingSlash", "/orvanta/stop/", {K::Unknown}},
    AddressCase{"OtherRoot", "/other/stop", {K::Unknown}},
    AddressCase{"Empty", "", {K::Unknown}}),
    [](const auto& row) { return std::string(row.param.name); });
// clang-format on

TEST(OscRequest, StopsAreStopsAndEverythingElseThatCommandsIsMotion) {
    // For /orvanta/stop the kind alone decides. The other three share their kinds with motion, so
    // isStop() has to look at the action as well.
    EXPECT_TRUE(ParseOscAddress("/orvanta/stop").isStop());
    EXPECT_TRUE(ParseOscAddress("/orvanta/all/stop").isStop());
    EXPECT_TRUE(ParseOscAddress("/orvanta/unit/4/stop").isStop());
    EXPECT_TRUE(ParseOscAddress("/orvanta/step/stop").isStop());
    for (const char* motion :
         {"/orvanta/all/forward_run", "/orvanta/all/backward_run", "/orvanta/all/goto_frame",
          "/orvanta/all/goto", "/orvanta/all/shoot", "/orvanta/unit/2/goto_frame",
          "/orvanta/step/execute", "/orvanta/step/forward_step", "/orvanta/step/resume"}) {
        const OscRequest request = ParseOscAddress(motion);
        EXPECT_TRUE(request.isMotion()) << motion;
        EXPECT_FALSE(request.isStop()) << motion;
    }
    // A stop is not motion, and neither is /orvanta/unit/11/shoot: its verb would move a unit, but
    // it parses as NoSuchUnit.
    for (const char* neither : {"/orvanta/status", "/orvanta/unit/2/status", "/orvanta/subscribe",
                                "/orvanta/stop", "/orvanta/unit/11/shoot", "/orvanta/jump"}) {
        EXPECT_FALSE(ParseOscAddress(neither).isMotion()) << neither;
    }
}

}  // namespace
}  // namespace orvanta

/*
 * Checks PadSpeed, which turns a signed deflection into a signed speed, by running one test body
 * over a table of deflections and the speeds expected for them.
 */
#include <gtest/gtest.h>

#include <string>

#include "pages/browse/pad_jog.h"

namespace orvanta {
namespace {

struct Deflection {
    const char* name;
    // Travel is measured from the dead zone's edge to full deflection. For 0.6 that is (0.6 - 0.2)
    // / (1 - 0.2) = 0.5, squared 0.25, times the limit 0.5 gives 0.125. A negative deflection
    // mirrors the sign, and 1.5 is held at the limit.
    float deflection;
    float speed;
};

class PadSpeedTest : public ::testing::TestWithParam<Deflection> {};

// A dead zone of 0.2 and a limit of 0.5 (the Speed at 50 %).
TEST_P(PadSpeedTest, IsStillInTheDeadZoneThenGrowsWithTheSquareOfTheTravelToTheLimit) {
    EXPECT_NEAR(PadSpeed(GetParam().deflection, 0.2f, 0.5f), GetParam().speed, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Deflections, PadSpeedTest,
                         ::testing::Values(Deflection{"Centre", 0.0f, 0.0f},
                                           Deflection{"InsideTheDeadZone", 0.1f, 0.0f},
                                           Deflection{"AtTheDeadZonesEdge", -0.2f, 0.0f},
                                           Deflection{"HalfWayBeyondIt", 0.6f, 0.125f},
                                           Deflection{"HalfWayBackwards", -0.6f, -0.125f},
                                           Deflection{"FullTravel", 1.0f, 0.5f},
                                           Deflection{"FullTravelBackwards", -1.0f, -0.5f},
                                           Deflection{"BeyondTheTravel", 1.5f, 0.5f}),
                         [](const ::testing::TestParamInfo<Deflection>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
}  // namespace orvanta

#include "settings/dotted_address.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace orvanta {
namespace {

TEST(ParseDottedAddress, ReadsFourNumbersLikeScanf) {
    struct Case {
        std::string text;
        std::uint32_t address;
    };
    const Case cases[] = {
        {"10.0.0.21", 0x0A000015},
        {"192.168.1.200", 0xC0A801C8},
        {"0.0.0.0", 0},
        {"255.255.255.255", 0xFFFFFFFF},
        {"127.0.0.1 main rig", 0x7F000001},
        {" 10. 0.\t0. 1", 0x0A000001},
        {"+10.0.0.1", 0x0A000001},
        {std::string(56, ' ') + "1.2.3.4", 0x01020304},
        // Parts above 255 spill into their neighbours, unchecked.
        {"1.256.0.0", 0x01000000},
        {"256.0.0.1", 0x00000001},
        {"0.0.1.4294967295", 0xFFFFFFFF},
        {"-1.0.0.0", 0xFF000000},
        {"0.0.0.99999999999999999999999", 0xFFFFFFFF},
        // Fewer than four numbers.
        {"", 0},
        {"localhost", 0},
        {"10.0.0", 0},
        {"10.0.0.", 0},
        {"10 .0.0.1", 0},
        {"10..0.1", 0},
        {"No Entry", 0},
        {std::string(60, ' ') + "1.2.3.4", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseDottedAddress(c.text), c.address) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace orvanta

/*
 * Checks the printf-style helpers against a recording reporter, which keeps status, box and trace
 * texts in separate lists. The tests cover where each text goes, the 1023-character limit, and the
 * socket error descriptions that are appended to a caller's text.
 */
#include "base/text_helpers.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/recording_reporter.h"

namespace orvanta {
namespace {

using test_support::RecordingReporter;

TEST(TextHelpers, EachHelperReachesItsOwnDestination) {
    RecordingReporter reporter;
    StatusPrintf(reporter, "Forward Run sent to %d ", 3);
    MessageBoxPrintf(reporter, "Function %d %d Not Done\n", 1, 5);
    TracePrintf(reporter, "Reading resource: %s\n", "MultiTarloApi.ini");

    // Whole lists are compared, so a text sent to a second destination or sent twice would fail;
    // trailing spaces and line feeds must survive.
    EXPECT_EQ(reporter.statuses, std::vector<std::string>{"Forward Run sent to 3 "});
    EXPECT_EQ(reporter.boxes, std::vector<std::string>{"Function 1 5 Not Done\n"});
    EXPECT_EQ(reporter.traces, std::vector<std::string>{"Reading resource: MultiTarloApi.ini\n"});
}

TEST(TextHelpers, LongTextIsCutTo1023Characters) {
    RecordingReporter reporter;
    const std::string longName(5000, 'x');
    // Formats to 5005 characters, of which the first 1023 are kept: the start survives and the
    // tail is lost.
    StatusPrintf(reporter, "Host %s", longName.c_str());
    ASSERT_EQ(reporter.statuses.size(), 1u);
    EXPECT_EQ(reporter.statuses[0].size(), 1023u);
    EXPECT_EQ(reporter.statuses[0].substr(0, 6), "Host x");
}

TEST(TextHelpers, SocketErrorAppendsKnownDescriptionOnly) {
    struct Case {
        std::uint32_t code;
        std::string expected;
    };
    // Codes 0 and 11001 have no description, so the caller's text must come out unchanged.
    const Case cases[] = {
        {10061, "connect failed\nThe attempt to connect was forcefully rejected.\n"},
        {10060,
         "connect failed\nAttempt to connect timed out without establishing a connection.\n"},
        {10093, "connect failed\nA successful WSAStartup must occur before using this function.\n"},
        {0, "connect failed\n"},
        {11001, "connect failed\n"},
    };
    for (const Case& c : cases) {
        RecordingReporter reporter;
        TraceSocketError(reporter, c.code, "connect failed\n");
        // The caller's text and the description arrive as one trace, not two.
        ASSERT_EQ(reporter.traces.size(), 1u);
        EXPECT_EQ(reporter.traces[0], c.expected) << c.code;
    }
}

TEST(TextHelpers, AllEighteenSocketErrorsAreKnownAndEndInALineFeed) {
    const std::uint32_t codes[] = {10004, 10013, 10014, 10022, 10035, 10036, 10037, 10038, 10047,
                                   10048, 10049, 10050, 10051, 10055, 10056, 10060, 10061, 10093};
    for (std::uint32_t code : codes) {
        const char* description = SocketErrorDescription(code);
        // Must stop the test here, since building a std::string from a null pointer is undefined.
        ASSERT_NE(description, nullptr) << code;
        EXPECT_EQ(std::string(description).back(), '\n') << code;
    }
    EXPECT_EQ(SocketErrorDescription(10054), nullptr);
}

TEST(TextHelpers, PercentSignsInCallerTextArePassedThroughNotFormatted) {
    RecordingReporter reporter;
    // Passed as an argument, never as the format: read as a format, %s and %n would use arguments
    // that do not exist.
    const std::string peerText = "host%s%n%d";
    TraceSocketError(reporter, 10061, "Getting host by name %s failed\n", peerText.c_str());
    ASSERT_EQ(reporter.traces.size(), 1u);
    EXPECT_EQ(reporter.traces[0],
              "Getting host by name host%s%n%d failed\n"
              "The attempt to connect was forcefully rejected.\n");
}

TEST(TextHelpers, LongSocketErrorTextStaysBounded) {
    RecordingReporter reporter;
    // These 1020 characters fit alone but leave room for just 3 of the description, so the limit
    // covers both together.
    const std::string longText(1020, 'y');
    TraceSocketError(reporter, 10048, "%s", longText.c_str());
    ASSERT_EQ(reporter.traces.size(), 1u);
    EXPECT_EQ(reporter.traces[0].size(), 1023u);
}

}  // namespace
}  // namespace orvanta

// orvanta-remote: its command words, and the program itself run against OscRemote with a fake
// console.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "app/remote/remote_request.h"
#include "osc/osc_remote.h"
#include "osc/osc_server.h"
#include "tests/osc/fake_remote_console.h"
#include "tests/support/event_loop.h"
#include "tests/support/manual_scheduler.h"

namespace orvanta {
namespace {

using test_support::FakeRemoteConsole;
using test_support::ManualScheduler;
using test_support::RunEventsUntil;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Each command word, with its argument if it takes one, must give exactly one OSC address.
// RequestFor returns an empty optional and fills `problem` when it can't, so the loop prints
// `problem` if a row that should work is refused.
TEST(RemoteRequest, EachCommandIsOneAddress) {
    struct Case {
        std::vector<std::string> words;
        const char* address;
        // Set for goto-frame alone; the other rows expect no frame at all, which differs from a
        // frame of 0.
        std::optional<float> frame;
    };
    // The unit number goes into the address as typed: {"status", "10"} gives
    // "/orvanta/unit/10/status", while "status" alone asks the console address.
    const Case cases[] = {
        {{"stop"}, "/orvanta/stop", std::nullopt},
        {{"status"}, "/orvanta/status", std::nullopt},
        {{"status", "10"}, "/orvanta/unit/10/status", std::nullopt},
        {{"goto-frame", "250"}, "/orvanta/all/goto_frame", 250.0f},
        {{"goto-frame", "-12.5"}, "/orvanta/all/goto_frame", -12.5f},
        {{"goto"}, "/orvanta/all/goto", std::nullopt},
        {{"shoot"}, "/orvanta/all/shoot", std::nullopt},
        {{"run"}, "/orvanta/all/forward_run", std::nullopt},
        {{"step", "execute"}, "/orvanta/step/execute", std::nullopt},
        {{"step", "resume"}, "/orvanta/step/resume", std::nullopt},
        {{"step", "stop"}, "/orvanta/step/stop", std::nullopt},
    };
    for (const Case& c : cases) {
        std::string problem;
        const std::optional<RemoteRequest> request = RequestFor(c.words, problem);
        // ASSERT, since the lines below dereference the request.
        ASSERT_TRUE(request) << c.words[0] << ": " << problem;
        EXPECT_EQ(request->address, c.address);
        EXPECT_EQ(request->frame, c.frame) << c.address;
    }
}

// Words that make no request must also leave a reason for the operator. The rows sit at the edges
// of what is accepted: units 0 and 11 lie just outside 1 to 10, "inf" is a number but not a finite
// frame, "12x" starts as a number but doesn't end as one, and "Stop" differs from "stop" in case
// alone.
TEST(RemoteRequest, AnythingElseIsAProblem) {
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {"jump"},
        {"stop", "now"},
        {"status", "0"},
        {"status", "11"},
        {"status", "1", "2"},
        {"goto-frame"},
        {"goto-frame", "ten"},
        {"goto-frame", "inf"},
        {"goto-frame", "12x"},
        {"step"},
        {"step", "forward_step"},
        {"Stop"},
    };
    for (const std::vector<std::string>& words : wrong) {
        // New for each row, so that a reason left by an earlier row can't pass for this one's.
        std::string problem;
        // The first row has no words at all, so words[0] may be read only after the check for
        // empty.
        EXPECT_FALSE(RequestFor(words, problem)) << (words.empty() ? "" : words[0]);
        EXPECT_FALSE(problem.empty());
    }
}

// Units count from 0 in the code and from 1 in the text: unit 2 prints as "Tarlo 3". An empty name
// leaves no gap before the colon, 120.0 prints without decimals while 37.5 keeps its own, and "out
// of the take" appears only when the last flag is false.
TEST(RemoteRequest, UnitLinesNameTheUnitAsTheOperatorDoes) {
    EXPECT_EQ(UnitStatusLine({2, "Shoot Ready", 4, 120.0f, true, "", true}),
              "Tarlo 3: Shoot Ready (run state 4), frame 120, link up");
    EXPECT_EQ(UnitStatusLine({9, "Lost", 0, 37.5f, false, "Crane A", false}),
              "Tarlo 10 Crane A: Lost (run state 0), frame 37.5, link down, out of the take");
}

// The program run as an operator runs it, against a console listening on a port of its own.
class OrvantaRemoteProgram : public ::testing::Test {
protected:
    struct Result {
        // Stays -1 for a program that crashed, a value no test here expects.
        int exitCode = -1;
        std::string out;
        std::string err;
    };

    OrvantaRemoteProgram() : remote_(OscSettings{}, console_, clock_, OscRemote::Port::AnyFree) {}

    // Runs the program to its end and collects what it printed. Port 0 stands for the fixture's
    // own console; another value sends the program elsewhere. The two prepends go in reverse, so
    // {"stop"} becomes "--port N stop".
    Result run(QStringList arguments, int port = 0) {
        arguments.prepend(QString::number(port != 0 ? port : remote_.port()));
        arguments.prepend("--port");
        QProcess process;
        process.start(ORVANTA_REMOTE_PATH, arguments);
        // The console that must answer lives in this same process, so the wait keeps events
        // running; a wait that blocked here could keep the answer from being sent.
        EXPECT_TRUE(RunEventsUntil([&] { return process.state() == QProcess::NotRunning; }));
        // QProcess gives a meaningful exit code only after a normal exit.
        return Result{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                      process.readAllStandardOutput().toStdString(),
                      process.readAllStandardError().toStdString()};
    }

    // The clock and the console come before remote_, which is built with both: members are built
    // in this order and destroyed in reverse.
    ManualScheduler clock_;
    FakeRemoteConsole console_;
    OscRemote remote_;
};

TEST_F(OrvantaRemoteProgram, DonePrintsTheConsolesTextAndExitsZero) {
    console_.stopAnswer = {true, "All Stop"};
    const Result result = run({"stop"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "All Stop\n");
    EXPECT_THAT(console_.calls, ElementsAre("stop Stop (OSC /orvanta/stop from 127.0.0.1)"));
}

// A refusal is still an answer from the console: it goes to standard output like a success, and
// only the exit code, 1, tells them apart.
TEST_F(OrvantaRemoteProgram, RefusedPrintsTheConsolesTextAndExitsOne) {
    console_.answer = {false, "Shoot All refused: Tarlo 3 is not ready"};
    Result result = run({"shoot"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "Shoot All refused: Tarlo 3 is not ready\n");

    // The answer set above still holds the Shoot text, yet the expected text is another one:
    // without arming, the refusal doesn't come from console_.answer.
    console_.armed = false;
    result = run({"run"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "Remote motion is not armed: Forward Run All refused\n");
}

// The unit lines come before the reply's own text, in the order of console_.units. Units 0 and 2
// show as Tarlo 1 and Tarlo 3, the gap kept.
TEST_F(OrvantaRemoteProgram, StatusPrintsALinePerUnitThenTheReply) {
    console_.units = {{0, "Shoot Ready", 4, 120.0f, true, "Crane A", true},
                      {2, "Lost", 0, 37.5f, false, "", true}};
    Result result = run({"status"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out,
              "Tarlo 1 Crane A: Shoot Ready (run state 4), frame 120, link up\n"
              "Tarlo 3: Lost (run state 0), frame 37.5, link down\n"
              "2 units connected\n");
    // The operator's 3 is unit 2, the second row above; the other unit must not be printed.
    result = run({"status", "3"});
    EXPECT_EQ(result.out,
              "Tarlo 3: Lost (run state 0), frame 37.5, link down\n"
              "Tarlo 3 reported\n");
}

// "-12.5" starts with a hyphen as an option does, but must get through as the frame. The call is
// matched by its start alone, because the program's own port, at its end, differs from run to run.
TEST_F(OrvantaRemoteProgram, GotoFrameTakesANegativeFrame) {
    EXPECT_EQ(run({"goto-frame", "-12.5"}).exitCode, 0);
    EXPECT_THAT(console_.calls,
                ElementsAre(StartsWith("command(all, Goto Frame, -12.5) OSC from 127.0.0.1:")));
}

// The server does receive the stop, but its handler drops every message, so the program must give
// up by itself, after 100 ms here.
TEST_F(OrvantaRemoteProgram, NothingAnsweringExitsTwo) {
    struct Silent final : OscServerHandler {
        void message(const OscIncoming&) override {}
        void malformed(std::string_view) override {}
    } silent;
    // Declared after `silent`, so that it is destroyed before the handler it was given.
    const OscServer deaf(0, silent);
    const Result result = run({"--timeout", "100", "stop"}, deaf.port());
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_THAT(result.out, IsEmpty());
    EXPECT_EQ(result.err, "orvanta-remote: no answer from 127.0.0.1:" +
                              std::to_string(deaf.port()) + " within 100 ms\n");
}

// Exit code 2 covers both a bad command line and no answer, leaving 1 for a refusal; the usage
// text on standard error is what marks a bad command line.
TEST_F(OrvantaRemoteProgram, ABadCommandLineExitsTwoWithTheUsage) {
    const std::vector<QStringList> wrong = {{},
                                            {"jump"},
                                            {"status", "11"},
                                            {"step", "forward"},
                                            {"--bogus", "stop"},
                                            {"--timeout", "soon", "stop"}};
    for (const QStringList& arguments : wrong) {
        const Result result = run(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_THAT(result.err, HasSubstr("Usage: ")) << arguments.join(' ').toStdString();
    }
    // run() puts its own --port first, so the program sees "--port N --port 0 stop". It exits with
    // 2 only if the later value counts: with the first one the fixture's console would take the
    // stop. Passing 0 as run()'s port would not test this, since there it means the fixture's
    // port.
    EXPECT_EQ(run({"--port", "0", "stop"}).exitCode, 2);
    EXPECT_THAT(console_.calls, IsEmpty());
}

// Takes the names from the program's own help, so a command or option added there fails this test
// until the man page has it too.
TEST(RemoteManPage, NamesEveryCommandAndOptionOfTheHelp) {
    QProcess process;
    process.start(ORVANTA_REMOTE_PATH, {"--help"});
    // Blocking is fine here: printing the help needs no answer from this process.
    ASSERT_TRUE(process.waitForFinished());
    const QString help = QString::fromUtf8(process.readAllStandardOutput());
    QFile manual(ORVANTA_REMOTE_MAN_PAGE);
    ASSERT_TRUE(manual.open(QIODevice::ReadOnly));
    // The page spells a hyphen "\\-".
    const QString page = QString::fromUtf8(manual.readAll()).replace("\\-", "-");
    // Options ("--port <P>") and commands ("  goto-frame F   ..."), as the help lists them.
    static const QRegularExpression kHelpWords(R"(^  (?:-\w, )?(--[\w-]+)|^  ([a-z][\w-]*) )",
                                               QRegularExpression::MultilineOption);
    int named = 0;
    for (auto match = kHelpWords.globalMatch(help); match.hasNext(); ++named) {
        const QRegularExpressionMatch word = match.next();
        // Only one of the two groups matches at a time: the first holds an option such as
        // "--port", the second a command such as "goto-frame".
        const QString name = word.captured(1).isEmpty() ? word.captured(2) : word.captured(1);
        if (name != "--help-all") {
            EXPECT_TRUE(page.contains(name)) << name.toStdString();
        }
    }
    // Without this a help text in another layout would match nothing, and the loop would pass
    // without checking a name.
    EXPECT_GE(named, 12);
}

}  // namespace
}  // namespace orvanta

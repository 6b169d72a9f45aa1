// The tarlo-sim executable as an operator runs it.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/version.h"
#include "protocol/protocol.h"
#include "tests/sim/sim_test_client.h"

namespace orvanta::sim {
namespace {

using test_support::SimClient;
using ::testing::HasSubstr;
namespace cc = protocol::command_code;

// Applies to each wait for more output, not to a whole readUntil() call.
constexpr int kOutputWaitMs = 5000;
// How long a process that was told to end may take before the test counts it as hung.
constexpr std::chrono::seconds kProcessDeadline{5};

// tarlo-sim started with its standard output (and error) on a pipe.
class SimProcess {
public:
    explicit SimProcess(std::vector<std::string> args) {
        args.insert(args.begin(), TARLO_SIM_PATH);
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        int ends[2];
        ::pipe2(ends, O_CLOEXEC);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
        spawned_ = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        output_ = ends[0];
    }

    // A failed ASSERT leaves a test early with the process still running, so it is killed and
    // reaped here. After exitCode() the process id may belong to another process and must not be
    // signalled.
    ~SimProcess() {
        if (spawned_ && !exited_) {
            ::kill(pid_, SIGKILL);
            exitCode();
        }
        ::close(output_);
    }

    bool spawned() const { return spawned_; }
    void signal(int number) { ::kill(pid_, number); }

    // Everything written up to the first line feed after `text`, or up to the end of output.
    std::string readUntil(const std::string& text) {
        while (text_.find(text) == std::string::npos || text_.back() != '\n') {
            pollfd watched{output_, POLLIN, 0};
            char chunk[256];
            const ssize_t got =
                ::poll(&watched, 1, kOutputWaitMs) > 0 ? ::read(output_, chunk, sizeof chunk) : 0;
            // On a timeout or the end of output, what has come so far is returned, and the
            // caller's assertion shows it.
            if (got <= 0) {
                break;
            }
            text_.append(chunk, static_cast<std::size_t>(got));
        }
        return text_;
    }

    // True when the process closes its output, as it does on ending, within `deadline`.
    bool endsWithin(std::chrono::milliseconds deadline) {
        // The end time is fixed once, so a process that keeps writing cannot extend it.
        const auto until = std::chrono::steady_clock::now() + deadline;
        for (;;) {
            // Rounding up keeps a last fraction alive: 0.4 ms left becomes a wait of 1 ms, not 0.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            pollfd watched{output_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&watched, 1, static_cast<int>(left.count())) <= 0) {
                return false;
            }
            char chunk[256];
            const ssize_t got = ::read(output_, chunk, sizeof chunk);
            if (got <= 0) {
                return true;
            }
            // Kept so that output() holds the last lines. Reading on also keeps a full pipe from
            // blocking the process before it can end.
            text_.append(chunk, static_cast<std::size_t>(got));
        }
    }

    const std::string& output() const { return text_; }

    // Blocks without a limit until the process ends, and reaps it, so call it once and send no
    // signal afterwards. An exit with status 2 gives 2; death by a signal gives -1.
    int exitCode() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = 0;
    bool spawned_ = false;
    bool exited_ = false;
    int output_ = -1;
    std::string text_;
};

std::uint16_t PortIn(const std::string& banner) {
    const std::size_t colon = banner.rfind(':');
    return static_cast<std::uint16_t>(std::stoi(banner.substr(colon + 1)));
}

TEST(TarloSimProcess, ServesUntilSigtermThenStopsCleanly) {
    // Port 0 lets the system choose a free port, so tests can run side by side; the banner tells
    // which one it was.
    SimProcess sim({"--port", "0", "--units", "2", "--verbose"});
    ASSERT_TRUE(sim.spawned());
    const std::string banner = sim.readUntil("listening on 127.0.0.1:");
    ASSERT_THAT(banner, HasSubstr("tarlo-sim: 2 units listening on 127.0.0.1:"));

    SimClient client(PortIn(banner));
    const std::optional<CommandFrame> reply = client.ask(cc::kGetVersion);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->values[0], 1.10f);
    EXPECT_THAT(sim.readUntil("GetVersion"),
                HasSubstr("unit 1 (0,0) GetVersion value 0 -> error 0, run state 0\n"));

    sim.signal(SIGTERM);
    EXPECT_THAT(sim.readUntil("stopped"), HasSubstr("tarlo-sim: stopped\n"));
    EXPECT_EQ(sim.exitCode(), 0);
}

TEST(TarloSimProcess, FloodedSimulatorServesTheOtherUnitAndEndsOnSigterm) {
    SimProcess sim({"--port", "0", "--units", "2"});
    const std::uint16_t port = PortIn(sim.readUntil("listening on"));
    test_support::RequestFlood flood(port);
    ASSERT_TRUE(flood.isConnected());
    // A full block must have gone out first, so that the questions below meet a flood that is
    // under way.
    ASSERT_TRUE(flood.awaitSent(test_support::RequestFlood::kWriteBytes, test_support::kReplyWait));

    SimClient client(port);
    for (int question = 0; question < 20; ++question) {
        ASSERT_TRUE(client.ask(cc::kGetVersion)) << question;
    }
    sim.signal(SIGTERM);
    // Checked before exitCode(), which would wait forever on a hung process. The flood is still
    // alive here, as it is destroyed only when the test returns.
    ASSERT_TRUE(sim.endsWithin(kProcessDeadline)) << "still running while the flood goes on";
    EXPECT_THAT(sim.output(), HasSubstr("tarlo-sim: stopped\n"));
    EXPECT_EQ(sim.exitCode(), 0);
}

TEST(TarloSimProcess, SigintStopsItToo) {
    SimProcess sim({"--port", "0"});
    ASSERT_THAT(sim.readUntil("listening"), HasSubstr("listening"));
    sim.signal(SIGINT);
    // SIGINT's default action would kill the process and give -1, so 0 shows that it handled the
    // signal and exited by itself.
    EXPECT_EQ(sim.exitCode(), 0);
}

TEST(TarloSimProcess, HelpListsTheOptionsAndExits) {
    SimProcess sim({"--help"});
    EXPECT_THAT(sim.readUntil("--force-error"), HasSubstr("Usage: tarlo-sim"));
    EXPECT_EQ(sim.exitCode(), 0);
}

TEST(TarloSimProcess, VersionPrintsTheProgramVersionAndExits) {
    SimProcess sim({"--version"});
    // Compares the whole output, so an extra line on either stream fails the test.
    EXPECT_EQ(sim.readUntil("tarlo-sim"), std::string("tarlo-sim ") + kProgramVersion + "\n");
    EXPECT_EQ(sim.exitCode(), 0);
}

TEST(TarloSimProcess, BadOptionIsRefusedWithTheReason) {
    SimProcess sim({"--units", "none"});
    EXPECT_THAT(sim.readUntil("help"), HasSubstr("tarlo-sim: invalid value 'none' for --units"));
    EXPECT_EQ(sim.exitCode(), 2);
}

TEST(TarloSimProcess, PortInUseIsReportedAsAFailure) {
    SimProcess first({"--port", "0"});
    const std::string banner = first.readUntil("listening on");
    // The first process lives until the test returns and so still holds the port.
    SimProcess second({"--port", std::to_string(PortIn(banner))});
    EXPECT_THAT(second.readUntil("cannot listen"), HasSubstr("cannot listen on 127.0.0.1:"));
    EXPECT_EQ(second.exitCode(), 1);
}

}  // namespace
}  // namespace orvanta::sim

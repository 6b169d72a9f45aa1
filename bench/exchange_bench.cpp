// Figure 1: what the console's exchange costs over a loopback connection, against a raw round
// trip in the same run. The console co_awaits ApiExchange over QtUnitNetwork, on its reply bound
// and silence watch, while Qt's event loop delivers the reply; the raw client sends the same
// frame and waits for the answer in blocking calls. Repetitions of the two benchmarks are
// interleaved in random order and compared by their medians, so a load that comes and goes on
// the machine falls on subject and baseline alike; client and peers run on one CPU, so that
// every repetition meets the same hand-over between them.
//
// Google Benchmark's own report goes to standard error; the figures table rows to standard
// output. Any --benchmark_* option overrides the defaults below.

#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpSocket>
#include <algorithm>
#include <array>
#include <iostream>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "base/text_helpers.h"
#include "bench/echo_peer.h"
#include "bench/event_wait.h"
#include "bench/figure_table.h"
#include "bench/raw_frame_io.h"
#include "platform/qt_scheduler.h"
#include "platform/qt_unit_network.h"
#include "tests/support/recording_reporter.h"
#include "tests/support/simulated_units.h"
#include "unitlink/api_exchange.h"

namespace orvanta::bench {

namespace {

constexpr protocol::CommandCode kGetFrame = protocol::command_code::kGetFrame;

// The toolkit's own floor for a round trip through its event loop: a bare QTcpSocket, opened
// unbuffered as the console opens its own, writing the frame and counting the answer's bytes as
// they are read, with none of the console's work.
class BareQtClient {
public:
    BareQtClient(std::uint16_t port, EventWait& events) : events_(events) {
        QObject::connect(&socket_, &QTcpSocket::readyRead, [this] {
            std::array<char, kFrameSize> chunk;
            const qint64 got = socket_.read(chunk.data(), static_cast<qint64>(chunk.size()));
            received_ += static_cast<std::size_t>(std::max<qint64>(0, got));
        });
        socket_.connectToHost(QHostAddress(QHostAddress::LocalHost), port,
                              QIODevice::ReadWrite | QIODevice::Unbuffered);
        events_.until([this] { return socket_.state() == QAbstractSocket::ConnectedState; });
        socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    }

    bool roundTrip(const FrameBytes& request) {
        received_ = 0;
        socket_.write(reinterpret_cast<const char*>(request.data()), kFrameSize);
        return events_.until([this] { return received_ >= kFrameSize; });
    }

private:
    QTcpSocket socket_;
    EventWait& events_;
    std::size_t received_ = 0;
};

// The console's exchange on unit 0's link to one EchoPeer, a raw client and a bare QTcpSocket
// on connections to two others: each connection has a peer thread of its own, as a unit would.
class EchoLinks {
public:
    EchoLinks()
        : context_(network_, scheduler_, reporter_), bareQtClient_(qtPeer_.port(), events_) {
        consoleConnected_ = consolePeer_.port() != 0 &&
                            test_support::ConnectOverLoopback(context_, 0, consolePeer_.port());
        rawSocket_ = rawPeer_.port() != 0 ? ConnectToLoopback(rawPeer_.port()) : -1;
    }
    ~EchoLinks() {
        if (rawSocket_ >= 0) {
            ::close(rawSocket_);
        }
    }
    EchoLinks(const EchoLinks&) = delete;
    EchoLinks& operator=(const EchoLinks&) = delete;

    bool consoleConnected() const { return consoleConnected_; }
    LinkContext& context() { return context_; }
    int rawSocket() const { return rawSocket_; }
    BareQtClient& bareQtClient() { return bareQtClient_; }
    EventWait& events() { return events_; }

private:
    EchoPeer consolePeer_;
    EchoPeer rawPeer_;
    EchoPeer qtPeer_;
    platform::QtUnitNetwork network_;
    platform::QtScheduler scheduler_;
    test_support::RecordingReporter reporter_;
    LinkContext context_;
    EventWait events_;
    BareQtClient bareQtClient_;
    bool consoleConnected_ = false;
    int rawSocket_ = -1;
};

// Built on first use and kept for the whole run: every repetition meets the same peers.
EchoLinks& SharedEchoLinks() {
    static EchoLinks links;
    return links;
}

void RawPingPong(benchmark::State& state) {
    const int socket = SharedEchoLinks().rawSocket();
    const FrameBytes request = QueryRequest(kGetFrame);
    FrameBytes reply{};
    for (auto _ : state) {
        if (socket < 0 || !RawRoundTrip(socket, request, reply)) {
            state.SkipWithError("the echo peer did not answer");
            break;
        }
    }
}

void BareQtPingPong(benchmark::State& state) {
    BareQtClient& client = SharedEchoLinks().bareQtClient();
    const FrameBytes request = QueryRequest(kGetFrame);
    for (auto _ : state) {
        if (!client.roundTrip(request)) {
            state.SkipWithError("the echo peer did not answer");
            break;
        }
    }
}

// One exchange as an operation makes it: GetFrame (3,6), flag 0, its value copied back.
Task<void> ExchangeInto(LinkContext* context, std::optional<UnitReply>* reply) {
    std::array<float, 1> value{};
    *reply = co_await ApiExchange(*context, 0, kGetFrame.major, kGetFrame.minor, 0,
                                  std::span(value), 1, 0);
}

void ConsoleExchange(benchmark::State& state) {
    EchoLinks& links = SharedEchoLinks();
    for (auto _ : state) {
        std::optional<UnitReply> reply;
        const Task<void> exchange = ExchangeInto(&links.context(), &reply);
        links.events().until([&] { return reply.has_value(); });
        if (!links.consoleConnected() || !reply || !reply->ok()) {
            state.SkipWithError("the echo peer did not answer");
            break;
        }
    }
}

BENCHMARK(RawPingPong)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BareQtPingPong)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(ConsoleExchange)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Shows Google Benchmark's usual report and keeps the median real time of each benchmark.
class MedianCollector final : public benchmark::ConsoleReporter {
public:
    // Plain text: the report goes to a log as often as to a terminal.
    MedianCollector() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medianMicroseconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
    }

    // 0 when the benchmark has no median (it failed or was filtered out).
    double medianMicroseconds(const std::string& benchmark) const {
        const auto found = medianMicroseconds_.find(benchmark);
        return found == medianMicroseconds_.end() ? 0.0 : found->second;
    }

private:
    std::map<std::string, double> medianMicroseconds_;
};

const char* const kExchangeName =
    "Exchange cost: `ApiExchange` round trips/s ÷ raw ping-pong round trips/s";
const char* const kExchangeOverFloorName =
    "Exchange cost over the toolkit's floor: `ApiExchange` round trips/s ÷ bare `QTcpSocket` "
    "round trips/s";

// False when either benchmark has no result.
bool PrintExchangeFigure(const MedianCollector& medians) {
    const double exchangeUs = medians.medianMicroseconds("ConsoleExchange");
    const double rawUs = medians.medianMicroseconds("RawPingPong");
    const double bareQtUs = medians.medianMicroseconds("BareQtPingPong");
    if (exchangeUs <= 0.0 || rawUs <= 0.0 || bareQtUs <= 0.0) {
        PrintUnmeasured(kExchangeName, "a benchmark failed");
        PrintUnmeasured(kExchangeOverFloorName, "a benchmark failed");
        return false;
    }
    const double ratio = rawUs / exchangeUs;
    PrintFigure(
        {kExchangeName, FormatBounded("%.0f round trips/s", 1e6 / exchangeUs),
         FormatBounded("%.0f round trips/s (raw 85-byte ping-pong, an echo peer alike); a bare "
                       "`QTcpSocket` on Qt's event loop: %.0f/s, %.3f of raw",
                       1e6 / rawUs, 1e6 / bareQtUs, rawUs / bareQtUs),
         ratio, AtLeast(ratio, 0.9)});
    const double overFloor = bareQtUs / exchangeUs;
    PrintFigure({kExchangeOverFloorName, FormatBounded("%.0f round trips/s", 1e6 / exchangeUs),
                 FormatBounded("%.0f round trips/s, a bare `QTcpSocket` on the same event loop "
                               "and an echo peer alike",
                               1e6 / bareQtUs),
                 overFloor, AtLeast(overFloor, 0.95)});
    return true;
}

// The client and its peers' threads (created later, they inherit this) share one CPU. Left free,
// the scheduler puts client and peer on one CPU or on two by chance, and a round trip takes a
// third longer or shorter from one repetition to the next.
void ShareOneCpu() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    CPU_SET(sched_getcpu(), &cpus);
    sched_setaffinity(0, sizeof cpus, &cpus);
}

// The defaults come first, so that options given on the command line win.
std::vector<std::string> ArgumentsWithDefaults(int argc, char** argv) {
    std::vector<std::string> arguments{argv[0], "--benchmark_repetitions=15",
                                       "--benchmark_enable_random_interleaving=true",
                                       "--benchmark_min_time=0.2"};
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    return arguments;
}

}  // namespace

}  // namespace orvanta::bench

int main(int argc, char** argv) {
    using namespace orvanta::bench;
    std::vector<std::string> arguments = ArgumentsWithDefaults(argc, argv);
    std::vector<char*> pointers;
    for (std::string& argument : arguments) {
        pointers.push_back(argument.data());
    }
    int count = static_cast<int>(pointers.size());
    benchmark::Initialize(&count, pointers.data());
    if (benchmark::ReportUnrecognizedArguments(count, pointers.data())) {
        return 2;
    }
    ShareOneCpu();
    // The console's sockets and timers report through Qt's event loop.
    int qtArgc = 1;
    QCoreApplication application(qtArgc, argv);
    MedianCollector collector;
    collector.SetOutputStream(&std::cerr);
    collector.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    return PrintExchangeFigure(collector) ? 0 : 1;
}

// Figures 1 and 2: what the console's exchange and its status poll cost over a loopback
// connection, against raw round trips to the same peer in the same run. Repetitions of the
// four benchmarks are interleaved in random order and compared by their medians, so a load
// that comes and goes on the machine falls on subject and baseline alike; client and peers
// run on one CPU, so that every repetition meets the same hand-over between them.
//
// Google Benchmark's own report goes to standard error; the figures table rows to standard
// output. Any --benchmark_* option overrides the defaults below.

#include <benchmark/benchmark.h>
#include <sched.h>

#include <array>
#include <iostream>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "bench/echo_peer.h"
#include "bench/figure_table.h"
#include "bench/raw_frame_io.h"
#include "bench/sim_units.h"
#include "base/text_helpers.h"
#include "unitlink/api_exchange.h"
#include "unitlink/open_unit.h"

namespace orvanta::bench {

namespace {

constexpr std::uint16_t kGetStatusMajor = 3;
constexpr std::uint16_t kGetStatusMinor = 1;
constexpr std::uint16_t kGetFrameMajor = 3;
constexpr std::uint16_t kGetFrameMinor = 6;
// A status poll pass makes two round trips to each of the ten units.
constexpr int kPollPassRoundTrips = 2 * kUnitCount;

// The console's exchange and a raw client on one connection to an EchoPeer; unit 0 of the
// console is that connection.
class EchoLink {
public:
    EchoLink() : context_(sockets_, reporter_) {
        sockets_.startup();
        socket_ = sockets_.createTcpSocket();
        connected_ = peer_.port() != 0 &&
                     sockets_.connect(socket_, kLocalAddress, peer_.port(), kConnectTimeout);
        context_.unitTable.units[0].socket = socket_;
        context_.unitTable.units[0].connected = 1;
    }
    ~EchoLink() { sockets_.close(socket_); }
    EchoLink(const EchoLink&) = delete;
    EchoLink& operator=(const EchoLink&) = delete;

    bool connected() const { return connected_; }
    SocketHandle socket() const { return socket_; }
    ConsoleContext& context() { return context_; }

private:
    EchoPeer peer_;
    PosixSocketLayer sockets_;
    QuietReporter reporter_;
    ConsoleContext context_;
    SocketHandle socket_ = kNoSocket;
    bool connected_ = false;
};

// Built on first use and kept for the whole run: every repetition meets the same peers.
EchoLink& SharedEchoLink() {
    static EchoLink link;
    return link;
}

ConnectedSimUnits& SharedSimUnits() {
    static ConnectedSimUnits units;
    return units;
}

void RawPingPong(benchmark::State& state) {
    EchoLink& link = SharedEchoLink();
    const FrameBytes request = QueryRequest(kGetFrameMajor, kGetFrameMinor);
    FrameBytes reply{};
    for (auto _ : state) {
        if (!link.connected() || !RawRoundTrip(link.socket(), request, reply)) {
            state.SkipWithError("the echo peer did not answer");
            break;
        }
    }
}

void ConsoleExchange(benchmark::State& state) {
    EchoLink& link = SharedEchoLink();
    std::array<float, 1> value{};
    for (auto _ : state) {
        const CommandFrame reply = ApiExchange(link.context(), 0, kGetFrameMajor, kGetFrameMinor, 0,
                                               std::span(value), 1, 0);
        if (!link.connected() || reply.error != 0) {
            state.SkipWithError("the echo peer did not answer");
            break;
        }
    }
}

void RawPollRoundTrips(benchmark::State& state) {
    ConnectedSimUnits& units = SharedSimUnits();
    const FrameBytes getStatus = QueryRequest(kGetStatusMajor, kGetStatusMinor);
    const FrameBytes getFrame = QueryRequest(kGetFrameMajor, kGetFrameMinor);
    FrameBytes reply{};
    for (auto _ : state) {
        bool answered = units.allConnected();
        for (int unit = 0; answered && unit < kUnitCount; ++unit) {
            answered = RawRoundTrip(units.socket(unit), getStatus, reply) &&
                       RawRoundTrip(units.socket(unit), getFrame, reply);
        }
        if (!answered) {
            state.SkipWithError("a simulated unit did not answer");
            break;
        }
    }
}

void StatusPollPass(benchmark::State& state) {
    ConnectedSimUnits& units = SharedSimUnits();
    if (!units.allConnected()) {
        state.SkipWithError("the simulated units did not all open");
        return;
    }
    for (auto _ : state) {
        units.supervisor().StatusPoll();
    }
    // A pass skips a unit whose exchange failed, which would only look fast.
    if (!units.allConnected()) {
        state.SkipWithError("a simulated unit stopped answering");
    }
}

BENCHMARK(RawPingPong)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(ConsoleExchange)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(RawPollRoundTrips)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(StatusPollPass)->UseRealTime()->Unit(benchmark::kMicrosecond);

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

Figure ExchangeFigure(const char* name, double exchangeUs, double rawUs) {
    const double ratio = rawUs / exchangeUs;
    return {
        name, FormatBounded("%.0f round trips/s", 1e6 / exchangeUs),
        FormatBounded("%.0f round trips/s (raw 85-byte ping-pong, same echo peer)", 1e6 / rawUs),
        ratio, AtLeast(ratio, 0.9)};
}

Figure PollFigure(const char* name, double passUs, double rawUs) {
    const double ratio = passUs / rawUs;
    return {name, FormatBounded("%.0f µs per pass", passUs),
            FormatBounded("%.0f µs for %d raw round trips (same units, same sockets)", rawUs,
                          kPollPassRoundTrips),
            ratio, AtMost(ratio, 1.2)};
}

// A figure from the median times of a benchmark and of its baseline.
struct PairedFigure {
    const char* name;
    const char* subject;
    const char* baseline;
    Figure (*describe)(const char* name, double subjectUs, double baselineUs);
};

constexpr PairedFigure kFigures[] = {
    {"Exchange cost: `ApiExchange` round trips/s ÷ raw ping-pong round trips/s", "ConsoleExchange",
     "RawPingPong", ExchangeFigure},
    {"Status poll of ten simulated units: one pass ÷ 20 raw round trips", "StatusPollPass",
     "RawPollRoundTrips", PollFigure},
};

// False when either benchmark has no result.
bool PrintPairedFigure(const MedianCollector& medians, const PairedFigure& figure) {
    const double subject = medians.medianMicroseconds(figure.subject);
    const double baseline = medians.medianMicroseconds(figure.baseline);
    if (subject <= 0.0 || baseline <= 0.0) {
        PrintUnmeasured(figure.name, "a benchmark failed");
        return false;
    }
    PrintFigure(figure.describe(figure.name, subject, baseline));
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
    MedianCollector collector;
    collector.SetOutputStream(&std::cerr);
    collector.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    bool allMeasured = true;
    for (const PairedFigure& figure : kFigures) {
        allMeasured = PrintPairedFigure(collector, figure) && allMeasured;
    }
    return allMeasured ? 0 : 1;
}

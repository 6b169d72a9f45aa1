// Seeded random interleavings of stops forwarded to a peer console, the peer's replies, its
// connection failing and time passing, over TCP and over UDP: every forwarded stop ends exactly
// once, confirmed by a reply or raised as an alarm, never both and never neither. OscControl
// alone, on a clock the test moves and connections the test plays; replies over UDP go in
// through feed() as from the peer's port.
//
// ORVANTA_OSC_PEER_SEED=N replays seed N alone; a failing seed prints itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "osc/osc_control.h"
#include "osc/osc_stream.h"
#include "tests/osc/fake_remote_console.h"
#include "tests/support/manual_scheduler.h"

namespace orvanta {
namespace {

using test_support::FakeRemoteConsole;
using test_support::ManualScheduler;

constexpr int kSeeds = 300;
constexpr int kSteps = 60;
const OscEndpoint kPeer{"127.0.0.1", 9};
const std::string kPeerText = "127.0.0.1:9";

// The connections OSC opens to its peer: each stop written on one waits there for a reply.
class PlayedLinks final : public OscStreamLinks {
public:
    int open(const OscEndpoint& /*peer*/) override {
        live_ = nextId_++;
        return *live_;
    }
    void write(int id, std::vector<std::byte> /*bytes*/) override {
        if (id == live_) {
            ++unanswered_;
        }
    }
    void close(int id) override { forget(id); }

    std::optional<int> live() const { return live_; }
    int unanswered() const { return unanswered_; }
    void answered() { --unanswered_; }
    void forget(int id) {
        if (id == live_) {
            live_.reset();
            unanswered_ = 0;
        }
    }

private:
    std::optional<int> live_;
    int nextId_ = 1;
    int unanswered_ = 0;
};

std::vector<std::byte> PeerReply() {
    return OscMessage()
        .add("/orvanta/stop")
        .add(1)
        .add("Stop sent to All ")
        .bytes("/orvanta/reply");
}

class PeerWorld {
public:
    PeerWorld(std::uint32_t seed, bool overTcp) : random_(seed), overTcp_(overTcp) {
        OscSettings settings;
        settings.stopPeers = kPeerText;
        control_.emplace(settings, 0, console_, clock_);
        if (overTcp_) {
            control_->useStreams(links_);
        }
    }

    // One random step: a stop pressed, the peer answering one, time passing or the connection
    // failing.
    void step() {
        switch (pick(4)) {
            case 0:
                control_->stopPressed("Esc key", false);
                ++pressed_;
                udpUnanswered_ += overTcp_ ? 0 : 1;
                break;
            case 1:
                reply();
                break;
            case 2:
                clock_.advance(std::chrono::milliseconds(pick(700)));
                break;
            case 3:
                if (overTcp_ && links_.live()) {
                    const int id = *links_.live();
                    links_.forget(id);
                    control_->streamClosed(id, "the connection was reset");
                }
                break;
        }
    }

    // Whatever is still waiting runs out.
    void settle() { clock_.advance(2 * OscControl::kPeerConfirmWithin); }

    int pressed() const { return pressed_; }
    int confirmed() const { return control_->forwardedStopsConfirmed(); }
    int alarms() const { return control_->forwardedStopsUnconfirmed(); }
    int peerAlarms() const {
        return static_cast<int>(
            std::ranges::count(console_.alarms, "Stop not confirmed by peer " + kPeerText));
    }
    int otherAlarms() const { return static_cast<int>(console_.alarms.size()) - peerAlarms(); }

private:
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }

    // The peer answers one stop written to it and not answered yet.
    void reply() {
        const std::vector<std::byte> answer = PeerReply();
        if (overTcp_ && links_.live() && links_.unanswered() > 0) {
            links_.answered();
            control_->streamBytes(*links_.live(), Framed(answer, OscFraming::Slip));
        } else if (!overTcp_ && udpUnanswered_ > 0) {
            --udpUnanswered_;
            control_->feed(answer, kPeer);
        }
    }

    int count(const std::string& prefix) const {
        return static_cast<int>(std::ranges::count_if(
            console_.logLines, [&](const std::string& line) { return line.starts_with(prefix); }));
    }

    std::mt19937 random_;
    bool overTcp_;
    ManualScheduler clock_;
    FakeRemoteConsole console_;
    PlayedLinks links_;
    std::optional<OscControl> control_;
    int pressed_ = 0;
    int udpUnanswered_ = 0;
};

struct Transport {
    const char* name;
    bool overTcp;
};

void PrintTo(const Transport& transport, std::ostream* out) {
    *out << transport.name;
}

class ForwardedStopProperty : public ::testing::TestWithParam<Transport> {};

TEST_P(ForwardedStopProperty, EveryForwardedStopEndsOnceConfirmedOrAnAlarm) {
    int first = 1;
    int count = kSeeds;
    if (const char* replay = std::getenv("ORVANTA_OSC_PEER_SEED")) {
        first = std::atoi(replay);
        count = 1;
    }
    for (int seed = first; seed < first + count; ++seed) {
        PeerWorld world(static_cast<std::uint32_t>(seed), GetParam().overTcp);
        for (int step = 0; step < kSteps; ++step) {
            world.step();
            ASSERT_LE(world.confirmed() + world.alarms(), world.pressed())
                << "seed " << seed << ", step " << step
                << ": a stop ended twice; replay with ORVANTA_OSC_PEER_SEED=" << seed;
        }
        world.settle();
        ASSERT_EQ(world.confirmed() + world.alarms(), world.pressed())
            << "seed " << seed
            << ": a stop never ended; replay with ORVANTA_OSC_PEER_SEED=" << seed;
        ASSERT_EQ(world.otherAlarms(), 0) << "seed " << seed;
        // A stop that ran out unconfirmed is on the bar: one alarm at least, one per stop at most.
        ASSERT_EQ(world.alarms() > 0, world.peerAlarms() > 0) << "seed " << seed;
        ASSERT_LE(world.peerAlarms(), world.alarms()) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, ForwardedStopProperty,
                         ::testing::Values(Transport{"OverTcp", true}, Transport{"OverUdp", false}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace orvanta

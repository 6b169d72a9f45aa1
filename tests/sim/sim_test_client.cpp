#include "tests/sim/sim_test_client.h"

namespace orvanta::sim::testing {

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;

}  // namespace

CommandFrame Request(protocol::CommandCode command, float value) {
    CommandFrame request;
    request.magic = kFrameMagic;
    request.major = command.major;
    request.minor = command.minor;
    request.count = 1;
    request.values[0] = value;
    return request;
}

SimClient::SimClient(std::uint16_t port) {
    layer_.startup();
    socket_ = layer_.createTcpSocket();
    connected_ = layer_.connect(socket_, kLoopback, port, kReplyWait);
}

SimClient::~SimClient() {
    layer_.close(socket_);
}

bool SimClient::sendBytes(std::span<const std::uint8_t> bytes) {
    return layer_.send(socket_, bytes);
}

std::optional<CommandFrame> SimClient::reply(std::chrono::milliseconds timeout) {
    FrameBytes bytes{};
    for (std::size_t received = 0; received < bytes.size();) {
        const int got = receiveSome(std::span(bytes).subspan(received), timeout);
        if (got <= 0) {
            return std::nullopt;
        }
        received += static_cast<std::size_t>(got);
    }
    return DecodeFrame(bytes);
}

std::optional<CommandFrame> SimClient::ask(protocol::CommandCode command, float value) {
    if (!send(Request(command, value))) {
        return std::nullopt;
    }
    return reply();
}

int SimClient::receiveSome(std::span<std::uint8_t> bytes, std::chrono::milliseconds timeout) {
    return layer_.receive(socket_, bytes, timeout);
}

bool SimClient::isClosedByPeer() {
    std::uint8_t byte = 0;
    return receiveSome(std::span(&byte, 1), kReplyWait) == 0;
}

}  // namespace orvanta::sim::testing

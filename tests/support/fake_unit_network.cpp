#include "tests/support/fake_unit_network.h"

#include <algorithm>
#include <sstream>

namespace orvanta::testing {

std::string CommandName(int major, int minor) {
    static const std::map<std::pair<int, int>, std::string> kNames{
        {{0, 0}, "GetVersion"},    {{1, 0}, "Stop"},        {{1, 1}, "Shoot"},
        {{1, 2}, "ForwardRun"},    {{1, 3}, "BackwardRun"}, {{1, 5}, "Goto"},
        {{1, 6}, "BrowseMode"},    {{1, 9}, "Expose"},      {{2, 0}, "GotoFrame"},
        {{2, 10}, "GetGotoTime"},  {{3, 1}, "GetStatus"},   {{3, 6}, "GetFrame"},
        {{5, 12}, "GetMoveStart"}, {{5, 13}, "GetMoveEnd"}, {{6, 5}, "SetSpeed"},
        {{6, 6}, "BrowseSpeed"}};
    auto found = kNames.find({major, minor});
    if (found != kNames.end()) {
        return found->second;
    }
    return "(" + std::to_string(major) + "," + std::to_string(minor) + ")";
}

void FakeUnitNetwork::attach(ConsoleContext& context, int unit, std::int16_t runState,
                             float frame) {
    units_[unit].runState = runState;
    units_[unit].frame = frame;
    units_[unit].broken = false;
    socketUnits_[socketOf(unit)] = unit;
    UnitSlot& slot = context.unitTable.units[unit];
    slot.socket = socketOf(unit);
    slot.connected = 1;
    slot.runState = runState;
    slot.framePosition = frame;
}

std::vector<std::string> FakeUnitNetwork::log(bool withPolls) const {
    std::vector<std::string> lines;
    for (const SentCommand& command : sent) {
        const CommandFrame& frame = command.frame;
        const bool poll = frame.major == 3 && (frame.minor == 1 || frame.minor == 6);
        if (poll && !withPolls) {
            continue;
        }
        std::ostringstream line;
        line << command.unit << ":" << CommandName(frame.major, frame.minor);
        const bool carriesValue = frame.count > 0 && frame.flag != 0;
        if (carriesValue || frame.param != 0) {
            line << "(";
            if (carriesValue) {
                line << frame.values[0];
            }
            if (frame.param != 0) {
                line << (carriesValue ? ", " : "") << "param " << frame.param;
            }
            line << ")";
        }
        lines.push_back(line.str());
    }
    return lines;
}

std::optional<int> FakeUnitNetwork::unitOfSocket(SocketHandle socket) const {
    auto found = socketUnits_.find(socket);
    if (found == socketUnits_.end()) {
        return std::nullopt;
    }
    return found->second;
}

SocketHandle FakeUnitNetwork::createTcpSocket() {
    if (failCreate) {
        lastError_ = wsa_error::kNoBufferSpace;
        return kNoSocket;
    }
    return nextHandle_++;
}

bool FakeUnitNetwork::connect(SocketHandle socket, std::uint32_t address, std::uint16_t port,
                              std::chrono::milliseconds) {
    connectAttempts.emplace_back(address, port);
    if (connectError != 0) {
        lastError_ = connectError;
        return false;
    }
    socketUnits_[socket] = unitForNextConnect;
    units_[unitForNextConnect].broken = false;
    return true;
}

CommandFrame FakeUnitNetwork::defaultReply(int unit, const CommandFrame& request) const {
    const FakeUnit& fake = units_.at(unit);
    CommandFrame reply;
    reply.magic = kFrameMagic;
    reply.major = request.major;
    reply.minor = request.minor;
    reply.count = 1;
    const std::pair<int, int> command{request.major, request.minor};
    if (auto error = fake.errors.find(command); error != fake.errors.end()) {
        reply.error = error->second;
    }
    if (command == std::pair{3, 1}) {
        reply.param = static_cast<std::uint16_t>(fake.runState);
    } else if (command == std::pair{3, 6}) {
        reply.values[0] = fake.frame;
    } else if (auto answer = fake.answers.find(command); answer != fake.answers.end()) {
        reply.values[0] = answer->second;
    }
    return reply;
}

bool FakeUnitNetwork::send(SocketHandle socket, std::span<const std::uint8_t> bytes) {
    const std::optional<int> unit = unitOfSocket(socket);
    if (!unit || bytes.size() != kFrameSize || units_[*unit].broken) {
        lastError_ = wsa_error::kNotSocket;
        return false;
    }
    const CommandFrame request = DecodeFrame(bytes.first<kFrameSize>());
    sent.push_back({*unit, request});
    std::optional<CommandFrame> reply;
    if (responder) {
        reply = responder(*unit, request);
    }
    const FrameBytes replyBytes = EncodeFrame(reply ? *reply : defaultReply(*unit, request));
    pending_[socket].insert(pending_[socket].end(), replyBytes.begin(), replyBytes.end());
    return true;
}

int FakeUnitNetwork::receive(SocketHandle socket, std::span<std::uint8_t> bytes,
                             std::chrono::milliseconds) {
    auto queue = pending_.find(socket);
    if (queue == pending_.end() || queue->second.empty()) {
        lastError_ = wsa_error::kTimedOut;
        return -1;
    }
    const std::size_t count = std::min(bytes.size(), queue->second.size());
    std::copy_n(queue->second.begin(), count, bytes.begin());
    queue->second.erase(queue->second.begin(), queue->second.begin() + static_cast<long>(count));
    return static_cast<int>(count);
}

void FakeUnitNetwork::shutdown(SocketHandle socket) {
    if (const std::optional<int> unit = unitOfSocket(socket)) {
        units_[*unit].broken = true;
    }
}

void FakeUnitNetwork::close(SocketHandle socket) {
    closed.push_back(socket);
    socketUnits_.erase(socket);
    pending_.erase(socket);
}

std::optional<std::string> FakeUnitNetwork::localHostName() {
    return machineName;
}

std::optional<HostEntry> FakeUnitNetwork::hostByName(std::string_view) {
    if (!nameLookup) {
        lastError_ = wsa_error::kHostNotFound;
    }
    return nameLookup;
}

std::optional<std::string> FakeUnitNetwork::hostByAddress(std::uint32_t) {
    if (!addressLookup) {
        lastError_ = wsa_error::kHostNotFound;
    }
    return addressLookup;
}

}  // namespace orvanta::testing

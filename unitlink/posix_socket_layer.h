#pragma once

#include <map>

#include "unitlink/socket_layer.h"

namespace orvanta {

// The socket layer over BSD sockets. Every unit connection gets TCP_NODELAY (one small frame
// per command) and sends never raise SIGPIPE, so a unit that closed its end cannot end the
// console.
class PosixSocketLayer final : public SocketLayer {
public:
    std::uint32_t startup() override;
    SocketHandle createTcpSocket() override;
    bool connect(SocketHandle socket, std::uint32_t address, std::uint16_t port,
                 std::chrono::milliseconds timeout) override;
    bool send(SocketHandle socket, std::span<const std::uint8_t> bytes) override;
    int receive(SocketHandle socket, std::span<std::uint8_t> bytes,
                std::chrono::milliseconds timeout) override;
    void shutdown(SocketHandle socket) override;
    void close(SocketHandle socket) override;
    std::optional<std::string> localHostName() override;
    std::optional<HostEntry> hostByName(std::string_view name) override;
    std::optional<std::string> hostByAddress(std::uint32_t address) override;
    std::uint32_t lastError() const override { return lastError_; }

private:
    bool requireStarted();
    bool failWithErrno();
    bool waitFor(SocketHandle socket, short events, std::chrono::milliseconds timeout);
    bool setReceiveTimeout(SocketHandle socket, std::chrono::milliseconds timeout);
    // One recv(): the bytes received, 0 when the peer has closed its end, -1 on failure or
    // when the socket's receive timeout expired (kWouldBlock).
    int receiveOnce(SocketHandle socket, std::span<std::uint8_t> bytes);

    bool started_ = false;
    std::uint32_t lastError_ = 0;
    // The receive timeout each socket holds, so that it is set again only when it changes.
    std::map<SocketHandle, std::chrono::milliseconds> receiveTimeouts_;
};

// The Winsock error number that stands for a POSIX errno value.
std::uint32_t WinsockErrorFromErrno(int errnoValue);

}  // namespace orvanta

/*
 * Carries out blocking TCP calls and name look-ups on POSIX sockets and reports failures as
 * Winsock error numbers. startup() must come first, since socket creation, connect, send, receive
 * and the look-ups refuse to run before it. A failing call stores its number in lastError_ and
 * returns a failure value; success does not reset that number, so it means something only right
 * after a failure. Waits with a time limit go through poll(), while receive() first tries a recv()
 * bounded by a timeout remembered per descriptor.
 */
#include "unitlink/posix_socket_layer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace orvanta {

namespace {

// Several POSIX codes may share one Winsock number, as EBADF and ENOTSOCK do. The array size is
// written out, so a new pair needs the count raised too.
constexpr std::array<std::pair<int, std::uint32_t>, 24> kErrnoToWinsock{{
    {EINTR, wsa_error::kInterrupted},
    {EACCES, wsa_error::kAccessDenied},
    {EPERM, wsa_error::kAccessDenied},
    {EFAULT, wsa_error::kBadAddress},
    {EINVAL, wsa_error::kInvalidArgument},
    {EWOULDBLOCK, wsa_error::kWouldBlock},
    {EINPROGRESS, wsa_error::kInProgress},
    {EALREADY, wsa_error::kAlready},
    {EBADF, wsa_error::kNotSocket},
    {ENOTSOCK, wsa_error::kNotSocket},
    {EAFNOSUPPORT, wsa_error::kAddressFamilyNotSupported},
    {EADDRINUSE, wsa_error::kAddressInUse},
    {EADDRNOTAVAIL, wsa_error::kAddressNotAvailable},
    {ENETDOWN, wsa_error::kNetworkDown},
    {ENETUNREACH, wsa_error::kNetworkUnreachable},
    {ECONNABORTED, wsa_error::kConnectionAborted},
    {ECONNRESET, wsa_error::kConnectionReset},
    {ENOBUFS, wsa_error::kNoBufferSpace},
    {ENOMEM, wsa_error::kNoBufferSpace},
    {EISCONN, wsa_error::kIsConnected},
    {ENOTCONN, wsa_error::kNotConnected},
    {EPIPE, wsa_error::kShutdown},
    {ETIMEDOUT, wsa_error::kTimedOut},
    {ECONNREFUSED, wsa_error::kConnectionRefused},
}};

// Resolver calls return their own EAI_ codes rather than setting errno, so they need a mapping
// apart from the errno table. Codes without a case count as host not found.
std::uint32_t WinsockErrorFromResolver(int resolverError) {
    switch (resolverError) {
        case EAI_AGAIN:
            return wsa_error::kTryAgain;
        case EAI_FAIL:
            return wsa_error::kNoRecovery;
        case EAI_NODATA:
            return wsa_error::kNoData;
        default:
            return wsa_error::kHostNotFound;
    }
}

sockaddr_in Ipv4SocketAddress(std::uint32_t address, std::uint16_t port) {
    sockaddr_in record{};
    record.sin_family = AF_INET;
    record.sin_port = htons(port);
    record.sin_addr.s_addr = htonl(address);
    return record;
}

// How late the kernel may end a socket's receive timeout of a second or two: its timer wheel
// rounds such timeouts up to 8 ticks, 32 ms at 250 Hz.
constexpr std::chrono::milliseconds kCoarseTimerSlack{50};

// poll() takes a negative timeout as "wait forever", so a deadline already passed must become 0,
// which only checks the descriptor once.
int RemainingMs(std::chrono::milliseconds timeout) {
    return timeout.count() < 0 ? 0 : static_cast<int>(timeout.count());
}

}  // namespace

std::uint32_t WinsockErrorFromErrno(int errnoValue) {
    if (errnoValue == EHOSTUNREACH) {
        return wsa_error::kHostUnreachable;
    }
    for (const auto& [posix, winsock] : kErrnoToWinsock) {
        if (posix == errnoValue) {
            return winsock;
        }
    }
    // An errno value without a mapping is reported as network down, so a failure never yields 0.
    return wsa_error::kNetworkDown;
}

std::uint32_t PosixSocketLayer::startup() {
    started_ = true;
    return 0;
}

bool PosixSocketLayer::requireStarted() {
    if (!started_) {
        lastError_ = wsa_error::kNotInitialised;
    }
    return started_;
}

// Must run before any other call can overwrite errno. The constant false lets bool callers return
// the result directly.
bool PosixSocketLayer::failWithErrno() {
    lastError_ = WinsockErrorFromErrno(errno);
    return false;
}

SocketHandle PosixSocketLayer::createTcpSocket() {
    if (!requireStarted()) {
        return kNoSocket;
    }
    // SOCK_CLOEXEC keeps the connection from being inherited by a program started through exec.
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        failWithErrno();
        return kNoSocket;
    }
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // The number may have been a closed socket's: this one has no receive timeout yet.
    receiveTimeouts_.erase(socket);
    return socket;
}

// True means poll() reported something, which may be an error or hang-up instead of the requested
// event; the caller learns which from its next call on the socket. Expiry gives false with
// kTimedOut.
bool PosixSocketLayer::waitFor(SocketHandle socket, short events,
                               std::chrono::milliseconds timeout) {
    if (socket < 0) {
        // poll() would silently skip a negative descriptor and wait out the whole timeout.
        lastError_ = wsa_error::kNotSocket;
        return false;
    }
    pollfd watched{socket, events, 0};
    int ready = 0;
    do {
        ready = ::poll(&watched, 1, RemainingMs(timeout));
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) {
        return failWithErrno();
    }
    if (ready == 0) {
        lastError_ = wsa_error::kTimedOut;
        return false;
    }
    return true;
}

bool PosixSocketLayer::connect(SocketHandle socket, std::uint32_t address, std::uint16_t port,
                               std::chrono::milliseconds timeout) {
    if (!requireStarted()) {
        return false;
    }
    // A blocking connect() could outlast the caller's timeout, so the socket is non-blocking for
    // the attempt only. The saved flags go back on success and failure alike, because send() and
    // receive() count on a blocking socket.
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0) {
        return failWithErrno();
    }
    const sockaddr_in record = Ipv4SocketAddress(address, port);
    bool connected =
        ::connect(socket, reinterpret_cast<const sockaddr*>(&record), sizeof record) == 0;
    // EINPROGRESS only says the handshake is under way; any other errno is a final failure. When
    // the wait itself fails, waitFor() has already stored the reason.
    if (!connected && errno != EINPROGRESS) {
        failWithErrno();
    } else if (!connected && waitFor(socket, POLLOUT, timeout)) {
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length);
        // A socket turns writable when the attempt ends either way, so SO_ERROR decides: 0 is
        // connected, ECONNREFUSED becomes kConnectionRefused.
        connected = error == 0;
        if (!connected) {
            lastError_ = WinsockErrorFromErrno(error);
        }
    }
    ::fcntl(socket, F_SETFL, flags);
    return connected;
}

bool PosixSocketLayer::send(SocketHandle socket, std::span<const std::uint8_t> bytes) {
    if (!requireStarted()) {
        return false;
    }
    // The kernel may accept only part of the data, so the loop resumes after the bytes already
    // taken: if 60 of 100 go out, the next call offers the last 40. An empty span succeeds without
    // a system call.
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t written =
            ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            return failWithErrno();
        }
        sent += static_cast<std::size_t>(written);
    }
    return true;
}

// Most replies are on their way when the receive starts: one blocking recv() bounded by the
// socket's receive timeout costs one system call where poll() and recv() cost two, a tenth of
// a loopback round trip. That timeout runs on the kernel's coarse timer wheel and may expire
// tens of milliseconds late, so it is set short of the caller's bound and poll() waits out the
// rest to the millisecond.
int PosixSocketLayer::receive(SocketHandle socket, std::span<std::uint8_t> bytes,
                              std::chrono::milliseconds timeout) {
    if (!requireStarted()) {
        return -1;
    }
    // Both waits share this one deadline, so the second gets only what the first left over.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // With a timeout of 1000 ms, recv() is bounded at 950 ms; if it expires at 970 ms, poll()
    // covers the remaining 30. A timeout of 50 ms or less goes straight to poll(), which also
    // keeps the value set here above zero.
    if (timeout > kCoarseTimerSlack) {
        if (!setReceiveTimeout(socket, timeout - kCoarseTimerSlack)) {
            return -1;
        }
        const int got = receiveOnce(socket, bytes);
        // kWouldBlock here means the receive timeout ran out, the one case that goes on to poll().
        // Data, a peer's close (0) and real errors return at once.
        if (got >= 0 || lastError_ != wsa_error::kWouldBlock) {
            return got;
        }
    }
    // Rounded up, since cutting 29.4 ms to 29 would end the wait before the deadline.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (!waitFor(socket, POLLIN, left)) {
        return -1;
    }
    return receiveOnce(socket, bytes);
}

int PosixSocketLayer::receiveOnce(SocketHandle socket, std::span<std::uint8_t> bytes) {
    ssize_t got = 0;
    do {
        got = ::recv(socket, bytes.data(), bytes.size(), 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        failWithErrno();
        return -1;
    }
    return static_cast<int>(got);
}

bool PosixSocketLayer::setReceiveTimeout(SocketHandle socket, std::chrono::milliseconds timeout) {
    // Skips the system call when the socket already holds this value, so repeated receives with
    // the same timeout set it once.
    const auto held = receiveTimeouts_.find(socket);
    if (held != receiveTimeouts_.end() && held->second == timeout) {
        return true;
    }
    // timeval wants whole seconds and the remainder in microseconds: 1950 ms becomes 1 s and
    // 950000 µs. A zero timeval would mean no limit at all.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(timeout - seconds);
    const timeval limit{static_cast<time_t>(seconds.count()),
                        static_cast<suseconds_t>(micros.count())};
    if (::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0) {
        return failWithErrno();
    }
    // Recorded only after the kernel accepted it, so a failed attempt is tried again next time.
    receiveTimeouts_[socket] = timeout;
    return true;
}

void PosixSocketLayer::shutdown(SocketHandle socket) {
    ::shutdown(socket, SHUT_RDWR);
}

void PosixSocketLayer::close(SocketHandle socket) {
    // The kernel may hand the same number to a later socket, which must not appear to hold this
    // one's timeout.
    receiveTimeouts_.erase(socket);
    ::close(socket);
}

std::optional<std::string> PosixSocketLayer::localHostName() {
    if (!requireStarted()) {
        return std::nullopt;
    }
    // gethostname() may leave a truncated name unterminated; withholding the last byte of the
    // zeroed buffer guarantees a terminator.
    std::array<char, 256> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0) {
        failWithErrno();
        return std::nullopt;
    }
    return std::string(name.data());
}

std::optional<HostEntry> PosixSocketLayer::hostByName(std::string_view name) {
    if (!requireStarted()) {
        return std::nullopt;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type, getaddrinfo() may list the same address once per type, which would
    // put duplicates in the entry.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* results = nullptr;
    // getaddrinfo() needs a terminated string, which a string_view does not promise.
    const std::string host(name);
    const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &results);
    if (status != 0) {
        lastError_ = WinsockErrorFromResolver(status);
        return std::nullopt;
    }
    HostEntry entry;
    // Only the first result carries the canonical name; the name asked for stands in when there is
    // none.
    entry.officialName = results->ai_canonname ? results->ai_canonname : host;
    for (const addrinfo* result = results; result; result = result->ai_next) {
        const auto* record = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
        entry.addresses.push_back(ntohl(record->sin_addr.s_addr));
    }
    ::freeaddrinfo(results);
    return entry;
}

std::optional<std::string> PosixSocketLayer::hostByAddress(std::uint32_t address) {
    if (!requireStarted()) {
        return std::nullopt;
    }
    const sockaddr_in record = Ipv4SocketAddress(address, 0);
    std::array<char, NI_MAXHOST> name{};
    // NI_NAMEREQD turns a missing name into an error; otherwise the numeric address would come
    // back as if it were a host name.
    const int status = ::getnameinfo(reinterpret_cast<const sockaddr*>(&record), sizeof record,
                                     name.data(), name.size(), nullptr, 0, NI_NAMEREQD);
    if (status != 0) {
        lastError_ = WinsockErrorFromResolver(status);
        return std::nullopt;
    }
    return std::string(name.data());
}

}  // namespace orvanta

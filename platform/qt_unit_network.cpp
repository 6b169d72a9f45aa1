#include "platform/qt_unit_network.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>
#include <QTcpSocket>
#include <array>
#include <memory>
#include <utility>

namespace orvanta::platform {

namespace {

// Replies are 85 bytes: one read takes in every reply a link can have waiting.
constexpr std::size_t kReadChunk = 4096;

std::uint32_t WinsockErrorOf(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            return wsa_error::kConnectionRefused;
        case QAbstractSocket::RemoteHostClosedError:
            return wsa_error::kConnectionReset;
        case QAbstractSocket::HostNotFoundError:
            return wsa_error::kHostNotFound;
        case QAbstractSocket::SocketAccessError:
            return wsa_error::kAccessDenied;
        case QAbstractSocket::SocketResourceError:
            return wsa_error::kNoBufferSpace;
        case QAbstractSocket::SocketTimeoutError:
            return wsa_error::kTimedOut;
        case QAbstractSocket::UnsupportedSocketOperationError:
            return wsa_error::kAddressFamilyNotSupported;
        case QAbstractSocket::AddressInUseError:
            return wsa_error::kAddressInUse;
        case QAbstractSocket::SocketAddressNotAvailableError:
            return wsa_error::kAddressNotAvailable;
        default:
            return wsa_error::kNetworkDown;
    }
}

std::uint32_t WinsockErrorOf(QHostInfo::HostInfoError error) {
    return error == QHostInfo::HostNotFound ? wsa_error::kHostNotFound : wsa_error::kNoRecovery;
}

class QtUnitSocket final : public UnitSocket {
public:
    QtUnitSocket() : socket_(new QTcpSocket) {
        QObject::connect(socket_, &QTcpSocket::readyRead, socket_, [this] { readAvailable(); });
        QObject::connect(socket_, &QTcpSocket::errorOccurred, socket_,
                         [this](QAbstractSocket::SocketError error) { failed(error); });
        QObject::connect(socket_, &QTcpSocket::disconnected, socket_, [this] { ended(0); });
    }

    ~QtUnitSocket() override {
        // The owner may let go of the socket while one of its signals is being delivered.
        QObject::disconnect(socket_, nullptr, nullptr, nullptr);
        socket_->abort();
        socket_->deleteLater();
    }

    void connectTo(std::uint32_t address, std::uint16_t port,
                   std::function<void(std::uint32_t error)> done) override {
        connected_ = std::move(done);
        QObject::connect(socket_, &QTcpSocket::connected, socket_, [this] {
            // One small frame per command: no waiting to fill a segment.
            socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            std::exchange(connected_, {})(0);
        });
        // Unbuffered: a write goes to the socket at once and a read comes from it straight, with
        // no copy kept in between and no notifier switched on and off around each write.
        socket_->connectToHost(QHostAddress(address), port,
                               QIODevice::ReadWrite | QIODevice::Unbuffered);
    }

    // Out now, not at the next turn of the event loop: a stop must not wait for anything. What
    // the socket cannot take at once, Qt keeps and sends as soon as it can.
    void write(std::span<const std::uint8_t> bytes) override {
        const qint64 written = socket_->write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qint64>(bytes.size()));
        if (written < 0) {
            failed(socket_->error());
        }
    }

    int handle() const override { return static_cast<int>(socket_->socketDescriptor()); }

private:
    // One read a notification: bytes left over raise the next one. An unbuffered socket tells
    // of the unit closing the connection, or of a failure, only by a read that fails.
    void readAvailable() {
        std::array<char, kReadChunk> chunk;
        const qint64 got = socket_->read(chunk.data(), static_cast<qint64>(chunk.size()));
        if (got < 0) {
            failed(socket_->error());
        } else if (got > 0 && onReceived) {
            onReceived(std::span(reinterpret_cast<const std::uint8_t*>(chunk.data()),
                                 static_cast<std::size_t>(got)));
        }
    }

    void failed(QAbstractSocket::SocketError error) {
        if (connected_) {
            std::exchange(connected_, {})(WinsockErrorOf(error));
            return;
        }
        ended(error == QAbstractSocket::RemoteHostClosedError ? 0 : WinsockErrorOf(error));
    }

    void ended(std::uint32_t error) {
        if (onClosed && !closed_) {
            closed_ = true;
            onClosed(error);
        }
    }

    QTcpSocket* socket_;
    std::function<void(std::uint32_t)> connected_;
    bool closed_ = false;
};

// A look-up under way: its receiver goes with it, and with the receiver the callback.
class QtLookup final : public Lookup {
public:
    QtLookup() : receiver_(std::make_unique<QObject>()) {}
    ~QtLookup() override {
        if (id_ >= 0) {
            QHostInfo::abortHostLookup(id_);
        }
    }
    QObject* receiver() const { return receiver_.get(); }
    void setId(int id) { id_ = id; }
    void finished() { id_ = -1; }

private:
    std::unique_ptr<QObject> receiver_;
    int id_ = -1;
};

std::uint32_t Ipv4Of(const QHostAddress& address) {
    bool isIpv4 = false;
    const quint32 value = address.toIPv4Address(&isIpv4);
    return isIpv4 ? value : 0;
}

}  // namespace

std::unique_ptr<UnitSocket> QtUnitNetwork::createSocket() {
    return std::make_unique<QtUnitSocket>();
}

std::optional<std::string> QtUnitNetwork::localHostName() {
    return QHostInfo::localHostName().toStdString();
}

std::unique_ptr<Lookup> QtUnitNetwork::lookUpName(
    std::string_view name,
    std::function<void(std::optional<HostEntry> host, std::uint32_t error)> done) {
    auto lookup = std::make_unique<QtLookup>();
    QtLookup* pending = lookup.get();
    const QString hostName = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    pending->setId(QHostInfo::lookupHost(
        hostName, pending->receiver(), [pending, done = std::move(done)](const QHostInfo& info) {
            pending->finished();
            HostEntry entry{info.hostName().toStdString(), {}};
            for (const QHostAddress& address : info.addresses()) {
                if (address.protocol() == QAbstractSocket::IPv4Protocol) {
                    entry.addresses.push_back(Ipv4Of(address));
                }
            }
            if (info.error() != QHostInfo::NoError || entry.addresses.empty()) {
                done(std::nullopt, info.error() == QHostInfo::NoError
                                       ? wsa_error::kNoData
                                       : WinsockErrorOf(info.error()));
            } else {
                done(std::move(entry), 0);
            }
        }));
    return lookup;
}

std::unique_ptr<Lookup> QtUnitNetwork::lookUpAddress(
    std::uint32_t address,
    std::function<void(std::optional<std::string> name, std::uint32_t error)> done) {
    auto lookup = std::make_unique<QtLookup>();
    QtLookup* pending = lookup.get();
    const QString dotted = QHostAddress(address).toString();
    pending->setId(QHostInfo::lookupHost(
        dotted, pending->receiver(),
        [pending, dotted, done = std::move(done)](const QHostInfo& info) {
            pending->finished();
            // Without a reverse entry the look-up hands back the address itself.
            if (info.error() != QHostInfo::NoError || info.hostName() == dotted) {
                done(std::nullopt, info.error() == QHostInfo::NoError
                                       ? wsa_error::kHostNotFound
                                       : WinsockErrorOf(info.error()));
            } else {
                done(info.hostName().toStdString(), 0);
            }
        }));
    return lookup;
}

}  // namespace orvanta::platform

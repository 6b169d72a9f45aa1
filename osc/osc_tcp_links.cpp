/*
 * Carries OSC streams over Qt sockets, each known to the control by a number. Accepted and opened
 * sockets both go through adopt(), which stores them in sockets_ and connects their signals; from
 * then on data goes to streamBytes() and the end to streamClosed(). An id is valid as long as it
 * is in sockets_, and calls with any other id do nothing.
 */
#include "osc/osc_tcp_links.h"

#include <QHostAddress>

namespace orvanta {

namespace {

OscEndpoint PeerOf(const QTcpSocket& socket) {
    return OscEndpoint{QHostAddress(socket.peerAddress().toIPv4Address()).toString().toStdString(),
                       socket.peerPort()};
}

}  // namespace

OscTcpLinks::OscTcpLinks(int port, OscControl& control) : control_(control) {
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
        // One signal may stand for several waiting connections, so all of them are taken.
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            // The server is the parent of the sockets it accepts; sockets_ is to be their only
            // owner.
            socket->setParent(nullptr);
            control_.streamOpened(adopt(socket), PeerOf(*socket));
        }
    });
    server_.listen(QHostAddress::AnyIPv4, static_cast<quint16>(port));
}

OscTcpLinks::~OscTcpLinks() {
    for (auto& [id, socket] : sockets_) {
        // Destroying a connected socket can emit disconnected, which would call ended() while this
        // object is being torn down.
        socket->disconnect();
    }
}

// Returns before the connection is made. A failure is told later through streamClosed() with the
// socket's error text.
int OscTcpLinks::open(const OscEndpoint& peer) {
    auto* socket = new QTcpSocket();
    const int id = adopt(socket);
    socket->connectToHost(QHostAddress(QString::fromStdString(peer.host)),
                          static_cast<quint16>(peer.port));
    return id;
}

void OscTcpLinks::write(int id, std::vector<std::byte> bytes) {
    if (const auto socket = sockets_.find(id); socket != sockets_.end()) {
        socket->second->write(reinterpret_cast<const char*>(bytes.data()),
                              static_cast<qint64>(bytes.size()));
    }
}

void OscTcpLinks::close(int id) {
    const auto socket = sockets_.find(id);
    if (socket == sockets_.end()) {
        return;
    }
    // The signals are cut first, as abort() can emit disconnected and the control would be told of
    // an end it asked for itself. Deletion is left to the event loop because ended() comes here
    // from inside one of the socket's own signals.
    socket->second->disconnect();
    socket->second->abort();
    socket->second.release()->deleteLater();
    sockets_.erase(socket);
}

int OscTcpLinks::adopt(QTcpSocket* socket) {
    const int id = nextId_++;
    sockets_.emplace(id, socket);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, id, socket] {
        const QByteArray bytes = socket->readAll();
        control_.streamBytes(id, std::as_bytes(std::span(bytes.constData(),
                                                         static_cast<std::size_t>(bytes.size()))));
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket,
                     [this, id] { ended(id, "the connection was closed"); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [this, id, socket] {
        ended(id, socket->errorString().toLower().toStdString());
    });
    return id;
}

// Told once, whichever of the socket's signals comes first.
void OscTcpLinks::ended(int id, const std::string& why) {
    if (!sockets_.contains(id)) {
        return;
    }
    // Closed before the control is told, so the id is already unknown if the control writes to it
    // or closes it in reply.
    close(id);
    control_.streamClosed(id, why);
}

}  // namespace orvanta

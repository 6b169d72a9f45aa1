#pragma once

#include <QTcpServer>
#include <QTcpSocket>
#include <map>
#include <memory>
#include <string>

#include "osc/osc_control.h"
#include "osc/osc_stream.h"

namespace orvanta {

// OSC's TCP connections on Qt's event loop: a server on the port number OSC listens on over UDP
// and the connections the console opens to its stop peers. Everything they carry goes to the
// control, read when the event loop sees it; nothing waits.
class OscTcpLinks final : public OscStreamLinks {
public:
    // Listens on TCP `port` of every IPv4 address, as liblo does over UDP.
    OscTcpLinks(int port, OscControl& control);
    OscTcpLinks(const OscTcpLinks&) = delete;
    OscTcpLinks& operator=(const OscTcpLinks&) = delete;
    ~OscTcpLinks() override;

    bool listening() const { return server_.isListening(); }
    std::string problem() const { return server_.errorString().toStdString(); }

    int open(const OscEndpoint& peer) override;
    void write(int id, std::vector<std::byte> bytes) override;
    void close(int id) override;

private:
    // Takes `socket` on under a new id, its data and its end told to the control.
    int adopt(QTcpSocket* socket);
    void ended(int id, const std::string& why);

    OscControl& control_;
    QTcpServer server_;
    std::map<int, std::unique_ptr<QTcpSocket>> sockets_;
    int nextId_ = 1;
};

}  // namespace orvanta

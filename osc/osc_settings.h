#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

// The OSC settings as the settings file gives them: `*OscPort`, `*OscBind`, `*OscAllow`,
// `*OscStopPeers`, `*OscMotion` and `*OscTcp`.
struct OscSettings {
    int port = 0;  // 0: OSC is off
    std::string bind = "127.0.0.1";
    std::string allow = "127.0.0.1";  // IPv4 addresses, comma separated
    std::string stopPeers;            // "address:port, ..."
    bool motionAtStart = false;       // for the console: remote motion armed at start-up
    bool tcp = false;                 // OSC over TCP too, on the same port number
};

// A console or control surface on the network: a dotted IPv4 address and a UDP port.
struct OscEndpoint {
    std::string host;
    int port = 0;

    std::string text() const { return host + ':' + std::to_string(port); }
    bool operator==(const OscEndpoint&) const = default;
};

// The senders whose messages are heard (`*OscAllow`).
struct OscAllowList {
    std::vector<std::string> addresses;  // dotted, as inet_pton takes them: no leading zeros
    // One log line for each entry left out.
    std::vector<std::string> problems;

    // Whether `host`, a dotted IPv4 address, is on the list.
    bool allows(std::string_view host) const;
};

// Reads "127.0.0.1, 192.168.1.20": entries are separated by commas, blanks around them do not
// count, and an entry that is not a dotted IPv4 address is left out and told in `problems`.
OscAllowList ParseOscAllow(std::string_view text);

// The consoles every stop pressed here goes to (`*OscStopPeers`).
struct OscStopPeers {
    std::vector<OscEndpoint> peers;
    std::vector<std::string> problems;
};

// Reads "192.168.1.20:9000, 192.168.1.21:9000": each entry a dotted IPv4 address (or
// "localhost", taken as 127.0.0.1) and a port from 1 to 65535. Host names are not taken: a stop
// is forwarded from the window's thread, which must not wait for a name look-up.
OscStopPeers ParseOscStopPeers(std::string_view text);

}  // namespace orvanta

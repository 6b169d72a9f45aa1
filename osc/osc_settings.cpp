/*
 * Turns the text of two list settings into IPv4 addresses and endpoints. Both parsers split the
 * text with ListEntries() and check each entry; a bad one becomes a sentence in problems while the
 * others are kept. The allow-list then compares hosts as plain text, which relies on the address
 * check accepting a single spelling.
 */
#include "osc/osc_settings.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <optional>

namespace orvanta {

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr int kHighestPort = 65535;

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The entries of a comma-separated list, trimmed, empty ones dropped.
std::vector<std::string_view> ListEntries(std::string_view text) {
    std::vector<std::string_view> entries;
    while (!text.empty()) {
        // Without a further comma find() gives npos, which min() turns into the rest of the text.
        // "a, ,b" yields "a" and "b".
        const std::size_t comma = std::min(text.find(','), text.size());
        if (const std::string_view entry = Trimmed(text.substr(0, comma)); !entry.empty()) {
            entries.push_back(entry);
        }
        // After the last entry comma + 1 would pass the end, which remove_prefix() does not
        // permit.
        text.remove_prefix(std::min(comma + 1, text.size()));
    }
    return entries;
}

// Four decimal numbers from 0 to 255 without leading zeros, so each address has one spelling.
bool IsIpv4Address(std::string_view text) {
    // inet_pton() needs a terminating null, which a view into a longer list lacks.
    const std::string terminated(text);
    in_addr address{};
    return inet_pton(AF_INET, terminated.c_str(), &address) == 1;
}

std::optional<int> PortNumber(std::string_view text) {
    int port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // The end check refuses trailing characters, as in "9000x"; a number too big for int comes
    // back as an error.
    if (error != std::errc() || end != text.data() + text.size() || port < 1 ||
        port > kHighestPort) {
        return std::nullopt;
    }
    return port;
}

std::optional<OscEndpoint> Peer(std::string_view entry) {
    const std::size_t colon = entry.rfind(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view host = Trimmed(entry.substr(0, colon));
    if (host == "localhost") {
        host = "127.0.0.1";
    }
    const std::optional<int> port = PortNumber(Trimmed(entry.substr(colon + 1)));
    if (!port || !IsIpv4Address(host)) {
        return std::nullopt;
    }
    return OscEndpoint{std::string(host), *port};
}

std::string LeftOut(std::string_view key, std::string_view entry, std::string_view expected) {
    return "OSC: " + std::string(key) + " entry \"" + std::string(entry) + "\" is not " +
           std::string(expected) + "; it is left out";
}

}  // namespace

bool OscAllowList::allows(std::string_view host) const {
    // An empty list allows no host.
    return std::ranges::find(addresses, host) != addresses.end();
}

OscAllowList ParseOscAllow(std::string_view text) {
    OscAllowList list;
    for (const std::string_view entry : ListEntries(text)) {
        if (IsIpv4Address(entry)) {
            list.addresses.emplace_back(entry);
        } else {
            list.problems.push_back(LeftOut("OscAllow", entry, "an IPv4 address"));
        }
    }
    return list;
}

OscStopPeers ParseOscStopPeers(std::string_view text) {
    OscStopPeers list;
    for (const std::string_view entry : ListEntries(text)) {
        if (std::optional<OscEndpoint> peer = Peer(entry)) {
            list.peers.push_back(std::move(*peer));
        } else {
            list.problems.push_back(LeftOut("OscStopPeers", entry, "IPv4-address:port"));
        }
    }
    return list;
}

}  // namespace orvanta

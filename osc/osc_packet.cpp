/*
 * Rebuilds a packet so that each message in it carries a type-tag string. Normalised tells a
 * bundle from a message by the first bytes, and NormalisedBundle calls it again for each element,
 * so nested bundles are rebuilt from the inside out. A nullopt at any depth abandons the whole
 * rewrite, and WithTypeTags then returns a plain copy of its input.
 */
#include "osc/osc_packet.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace orvanta {

namespace {

constexpr std::string_view kBundleHeader{"#bundle\0", 8};
constexpr std::size_t kBundleHeadSize = 16;  // the header and the time tag
constexpr std::size_t kSizeField = 4;
// Bounds the recursion: the outermost bundle has depth 0, so eight nested levels pass and a ninth
// is refused.
constexpr int kDeepestBundle = 8;

using Bytes = std::span<const std::byte>;

// Rounds up to a multiple of four with room for at least one terminating zero: 3 gives 4, but 4
// gives 8.
std::size_t Padded(std::size_t size) {
    return (size + 4) & ~std::size_t{3};
}

// The size of an OSC string at the start of `bytes`, its padding included.
std::optional<std::size_t> StringSize(Bytes bytes) {
    const auto end = std::ranges::find(bytes, std::byte{0});
    if (end == bytes.end()) {
        return std::nullopt;
    }
    const std::size_t size = Padded(static_cast<std::size_t>(end - bytes.begin()));
    return size <= bytes.size() ? std::optional(size) : std::nullopt;
}

void Append(std::vector<std::byte>& out, Bytes bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

std::optional<std::vector<std::byte>> Normalised(Bytes packet, int depth);

std::optional<std::vector<std::byte>> NormalisedMessage(Bytes message) {
    const std::optional<std::size_t> addressSize = StringSize(message);
    if (!addressSize) {
        return std::nullopt;
    }
    // An address that fills the message leaves nothing to index, so the size is compared first.
    if (*addressSize < message.size() && message[*addressSize] == std::byte{','}) {
        return std::vector<std::byte>(message.begin(), message.end());
    }
    std::vector<std::byte> out(message.begin(),
                               message.begin() + static_cast<std::ptrdiff_t>(*addressSize));
    Append(out, std::as_bytes(std::span(",\0\0\0", 4)));
    return out;
}

std::optional<std::vector<std::byte>> NormalisedBundle(Bytes bundle, int depth) {
    if (depth >= kDeepestBundle || bundle.size() < kBundleHeadSize) {
        return std::nullopt;
    }
    std::vector<std::byte> out(bundle.begin(), bundle.begin() + kBundleHeadSize);
    Bytes rest = bundle.subspan(kBundleHeadSize);
    while (!rest.empty()) {
        if (rest.size() < kSizeField) {
            return std::nullopt;
        }
        std::uint32_t size = 0;
        std::memcpy(&size, rest.data(), kSizeField);
        size = ntohl(size);
        // Subtracting from the bytes left, at least four by the check above, cannot wrap, whereas
        // adding to a size read from the packet could.
        if (size > rest.size() - kSizeField) {
            return std::nullopt;
        }
        const std::optional<std::vector<std::byte>> element =
            Normalised(rest.subspan(kSizeField, size), depth + 1);
        if (!element) {
            return std::nullopt;
        }
        // The size is written anew because an element may have grown: "/go" with its zero takes 4
        // bytes, and 8 with the empty tag string.
        const std::uint32_t newSize = htonl(static_cast<std::uint32_t>(element->size()));
        Append(out, std::as_bytes(std::span(&newSize, 1)));
        Append(out, *element);
        rest = rest.subspan(kSizeField + size);
    }
    return out;
}

std::optional<std::vector<std::byte>> Normalised(Bytes packet, int depth) {
    // Clamped so that a packet shorter than the header is not read past its end; an empty one
    // matches neither form.
    const std::string_view start(reinterpret_cast<const char*>(packet.data()),
                                 std::min(packet.size(), kBundleHeader.size()));
    if (start == kBundleHeader) {
        return NormalisedBundle(packet, depth);
    }
    if (start.starts_with('/')) {
        return NormalisedMessage(packet);
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::byte> WithTypeTags(Bytes packet) {
    if (std::optional<std::vector<std::byte>> normalised = Normalised(packet, 0)) {
        return std::move(*normalised);
    }
    return std::vector<std::byte>(packet.begin(), packet.end());
}

}  // namespace orvanta

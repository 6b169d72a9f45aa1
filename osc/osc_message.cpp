#include "osc/osc_message.h"

#include <cstdint>
#include <cstring>

namespace orvanta {

namespace {

// Arguments sit where the packet put them, four-byte aligned: a number is copied out rather
// than read in place, where the union it is declared as would need 8-byte alignment.
template <typename Value>
Value Read(const lo_arg* argument) {
    Value value{};
    std::memcpy(&value, argument, sizeof value);
    return value;
}

}  // namespace

bool OscIncoming::isNumber(int index) const {
    const char type = types.at(static_cast<std::size_t>(index));
    return type == LO_INT32 || type == LO_INT64 || type == LO_FLOAT || type == LO_DOUBLE;
}

double OscIncoming::number(int index) const {
    const lo_arg* argument = arguments[index];
    switch (types.at(static_cast<std::size_t>(index))) {
        case LO_INT32:
            return Read<std::int32_t>(argument);
        case LO_INT64:
            return static_cast<double>(Read<std::int64_t>(argument));
        case LO_FLOAT:
            return Read<float>(argument);
        case LO_DOUBLE:
            return Read<double>(argument);
        default:
            return 0.0;
    }
}

bool OscIncoming::isString(int index) const {
    const char type = types.at(static_cast<std::size_t>(index));
    return type == LO_STRING || type == LO_SYMBOL;
}

std::string_view OscIncoming::string(int index) const {
    // Read through its bytes: a union member access would claim the union's 8-byte alignment.
    return isString(index) ? std::string_view(reinterpret_cast<const char*>(arguments[index]))
                           : std::string_view();
}

OscMessage::OscMessage() : message_(lo_message_new()) {}

std::size_t OscMessage::size(const std::string& address) const {
    return lo_message_length(message_.get(), address.c_str());
}

std::vector<std::byte> OscMessage::bytes(const std::string& address) const {
    std::vector<std::byte> serialised(size(address));
    std::size_t written = serialised.size();
    lo_message_serialise(message_.get(), address.c_str(), serialised.data(), &written);
    return serialised;
}

OscMessage& OscMessage::add(const std::string& text) {
    lo_message_add_string(message_.get(), text.c_str());
    return *this;
}

OscMessage& OscMessage::add(int number) {
    lo_message_add_int32(message_.get(), number);
    return *this;
}

OscMessage& OscMessage::add(float number) {
    lo_message_add_float(message_.get(), number);
    return *this;
}

}  // namespace orvanta

#pragma once

#include <lo/lo.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "osc/osc_settings.h"

namespace orvanta {

// A message as it was received: what it points at lives only during the call it is handed to.
struct OscIncoming {
    std::string_view address;
    std::string_view types;
    lo_arg** arguments = nullptr;
    OscEndpoint sender;
    std::size_t size = 0;  // of the message as sent, in bytes

    int count() const { return static_cast<int>(types.size()); }
    // An int32, int64, float or double argument, read as a double.
    bool isNumber(int index) const;
    double number(int index) const;
    // A string or symbol argument.
    bool isString(int index) const;
    std::string_view string(int index) const;
};

// A message to send, built argument by argument.
class OscMessage {
public:
    OscMessage();

    OscMessage& add(const std::string& text);
    OscMessage& add(int number);
    OscMessage& add(float number);

    lo_message get() const { return message_.get(); }
    // The size of the message sent to `address`, in bytes.
    std::size_t size(const std::string& address) const;
    // The message sent to `address`, as bytes.
    std::vector<std::byte> bytes(const std::string& address) const;

private:
    struct Free {
        void operator()(lo_message message) const { lo_message_free(message); }
    };
    std::unique_ptr<std::remove_pointer_t<lo_message>, Free> message_;
};

}  // namespace orvanta

/*
 * Reads a leading number by first copying a bounded prefix, because the C parsers need a
 * terminated string and a string_view does not promise one.
 */
#include "console/number_reading.h"

#include <cstdlib>
#include <string>

namespace orvanta {

std::int64_t ReadLeadingInteger(std::string_view text, std::size_t limit) {
    const std::string bounded(text.substr(0, limit));
    // strtoll saturates where atoi would overflow.
    return std::strtoll(bounded.c_str(), nullptr, 10);
}

double ReadLeadingFloat(std::string_view text, std::size_t limit) {
    const std::string bounded(text.substr(0, limit));
    return std::strtod(bounded.c_str(), nullptr);
}

}  // namespace orvanta

/*
 * Gathers the units whose reply carries one of two link errors and appends them, in the order
 * noted, to an operation's acknowledgement.
 */
#include "console/units_missed.h"

#include "protocol/protocol.h"

namespace orvanta {

void UnitsMissed::note(int unit, const CommandFrame& reply) {
    if (reply.error == protocol::error_code::kConnectionBroken ||
        reply.error == protocol::error_code::kIllegalDestination) {
        units_.push_back(unit);
    }
}

std::string UnitsMissed::acknowledgement(const std::string& text) const {
    if (units_.empty()) {
        return text;
    }
    std::string said = text;
    if (!said.ends_with(' ')) {
        said += ' ';
    }
    said += "- not reached: Tarlo ";
    for (std::size_t i = 0; i < units_.size(); ++i) {
        // Units count from 0 here and from 1 on screen, so 2 and 4 read "3, 5".
        said += (i == 0 ? "" : ", ") + std::to_string(units_[i] + 1);
    }
    return said;
}

}  // namespace orvanta

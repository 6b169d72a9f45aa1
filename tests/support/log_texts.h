#pragma once

#include <string>
#include <vector>

#include "base/operator_log.h"

namespace orvanta::test_support {

// The texts of the log's lines, oldest first, without their times and counts.
inline std::vector<std::string> LogTexts(const OperatorLog& log) {
    std::vector<std::string> texts;
    for (const LogEntry& entry : log.entries()) {
        texts.push_back(entry.text);
    }
    return texts;
}

}  // namespace orvanta::test_support

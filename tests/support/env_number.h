#pragma once

#include <cstdlib>

namespace orvanta::test_support {

// A number from the environment (a seed, a count), or `fallback` when the variable is not set.
inline int EnvNumber(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text == nullptr ? fallback : std::atoi(text);
}

}  // namespace orvanta::test_support

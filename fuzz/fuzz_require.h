#pragma once

#include <cstdio>
#include <cstdlib>

namespace orvanta::fuzz {

// A property the code under test broke: the fuzzer records the input as a crash.
inline void Require(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "Property broken: %s\n", property);
        std::abort();
    }
}

}  // namespace orvanta::fuzz

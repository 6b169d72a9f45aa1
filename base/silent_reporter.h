#pragma once

#include "base/reporter.h"

namespace orvanta {

// Drops every text; a box counts as closed at once. For work that reads or writes files with
// the console's own readers while nobody is to be told (saving re-reads what it wrote).
class SilentReporter final : public Reporter {
public:
    void showStatus(std::string_view) override {}
    void openMessageBox(const BoxMessage&, std::function<void()> closed) override { closed(); }
    void trace(std::string_view) override {}
};

}  // namespace orvanta

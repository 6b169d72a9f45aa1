/*
 * Collects the problems of one read within fixed bounds and words them, singly or as one status
 * line.
 */
#include "settings/settings_problems.h"

#include <utility>

#include "base/text_helpers.h"

namespace orvanta {

void SettingsProblems::add(SettingsProblem problem) {
    if (count_ < kMaxSettingsProblemCount) {
        ++count_;
    }
    // The two bounds are separate: problem 101 is counted but dropped, so count() may exceed
    // kept().size().
    if (kept_.size() < kMaxKeptSettingsProblems) {
        kept_.push_back(std::move(problem));
    }
}

std::string SettingsProblemText(const SettingsProblem& problem) {
    if (problem.line == 0) {
        return problem.path + ": " + problem.description;
    }
    return problem.path + ", line " + std::to_string(problem.line) + ": " + problem.description;
}

std::string SettingsStatusText(const SettingsLoad& load) {
    const int problemCount = load.problems.count();
    if (problemCount == 0) {
        return {};
    }
    // Tested after the count, so a file that could not be opened but was only traced gives no
    // status text.
    if (!load.fileRead) {
        return "Settings file not read - the defaults are used - see Log";
    }
    return FormatBounded("Settings: %d %s not understood - see Log", problemCount,
                         problemCount == 1 ? "line" : "lines");
}

}  // namespace orvanta

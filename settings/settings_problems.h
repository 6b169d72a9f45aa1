#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orvanta {

// One problem found while reading the settings: a line not understood, or a file that could
// not be read in full.
struct SettingsProblem {
    // The file as the reader names it: the settings file's name or an include line's path.
    std::string path;
    // Counted from 1; 0 when the problem concerns the file as a whole.
    int line = 0;
    // One short sentence for the operator, naming the key or the path.
    std::string description;

    bool operator==(const SettingsProblem&) const = default;
};

// How many problems one read keeps; the count goes on beyond them.
inline constexpr std::size_t kMaxKeptSettingsProblems = 100;
// The count stops here rather than wrap.
inline constexpr int kMaxSettingsProblemCount = 65535;

// The problems of one read of the settings: all counted, the first ones kept in the order found.
class SettingsProblems {
public:
    void add(SettingsProblem problem);

    int count() const { return count_; }
    const std::vector<SettingsProblem>& kept() const { return kept_; }

private:
    int count_ = 0;
    std::vector<SettingsProblem> kept_;
};

// What a settings file that cannot be opened is: traced only (the working directory's file,
// which may well be absent), or also a problem for the operator (a file the operator named).
enum class UnopenedSettingsFile { Traced, Problem };

// What one read of the settings found.
struct SettingsLoad {
    // False when the settings file could not be opened: the settings are the defaults.
    bool fileRead = false;
    SettingsProblems problems;
};

// "MultiTarloApi.ini, line 4: <description>", or "<path>: <description>" for a whole file.
std::string SettingsProblemText(const SettingsProblem& problem);

// The status line after a read of the settings: "Settings: 1 line not understood - see Log",
// "Settings: 2 lines not understood - see Log"; "Settings file not read - the defaults are used
// - see Log" when the file itself is the problem (the log names it); empty for no problems.
std::string SettingsStatusText(const SettingsLoad& load);

}  // namespace orvanta

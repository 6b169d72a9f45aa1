#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pages/cues/cue_list.h"
#include "settings/file_replacement.h"

namespace orvanta::ui {

// The show file: the cue list as JSON, documented in the README.
//
//   {"format": "Orvanta show", "version": 1,
//    "cues": [{"number": "2.5", "name": "Crane up", "note": "",
//              "targets": {"1": 120, "3": 57.25}}]}
//
// A cue's number is a text ("2.5"), so it reads back exactly; its targets are keyed by unit
// number, 1 to 10, a unit not in the cue having none.
inline constexpr const char* kShowFileFormat = "Orvanta show";
inline constexpr int kShowFileVersion = 1;
// A show file of more is refused: a cue list of thousands of cues stays far below it.
inline constexpr std::size_t kShowFileLimit = std::size_t{1} << 20;

struct ShowFileRead {
    std::vector<Cue> cues;
    // Why the file was refused ("is a FIFO, not a show file"); empty when it was read.
    std::string problem;
};

// Reads the show file at `path` with the settings file's care: a path naming no plain file (a
// FIFO, a device, a directory, a link to one) is refused before it is read, and so is a file over
// kShowFileLimit, one not of the format, one of a newer version, and one repeating a cue number.
ShowFileRead ReadShowFile(const std::string& path);

// Writes the cues to `path` atomically: the file is whole, old or new, whatever happens. Gives
// the system's reason when it could not be written, empty once written.
std::string WriteShowFile(const std::string& path, const std::vector<Cue>& cues, FileCalls& files);

// The operator's message about a refused file: "Show file "show.json" is a FIFO, not a show
// file - the cues in the console are kept".
std::string ShowFileRefusal(const std::string& path, const std::string& problem);

}  // namespace orvanta::ui

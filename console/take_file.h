#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/reporter.h"
#include "base/scheduler.h"
#include "console/day_files.h"
#include "console/take_log.h"

namespace orvanta {

// "takes-2026-12-16.csv": the name of the day's takes file.
std::string TakesFileName(std::chrono::year_month_day day);
// The fields of the takes file's header record: "Take", "Kind", "Started", "Ended", "Result",
// "By", "Units", "Frames at start", "Frames at end".
std::vector<std::string> TakesFileHeader();
// One record of a CSV file as RFC 4180 writes it: fields joined by commas, a field with a comma,
// a double quote or a line break quoted, its quotes doubled; ended by CR LF.
std::string CsvRecord(const std::vector<std::string>& fields);
// The records of a CSV text, each a list of fields, read back as CsvRecord writes them.
std::vector<std::vector<std::string>> ParseCsv(std::string_view text);

// The takes of each day in a CSV file beside the daily log files, one record per take as it
// ends, under a header record that a new file begins with: the take's number, kind, start and
// end (local time), result and what it was by, its units, and their frames at the start and at
// the end, listed in the order of the units. The file is written with the daily log file's care
// (see day_files.h): a regular file only, whole records; the first failure ends the file for this
// run and is said once, on the status line, and the console goes on.
class TakeFile : public TakeArchive {
public:
    TakeFile(std::filesystem::path directory, Reporter& reporter, Scheduler& scheduler);

    // The highest take number the day's file holds.
    int lastTakeNumber(std::chrono::year_month_day day) override;
    // Appends the take to the file of the day it began.
    void keep(const Take& take) override;

    bool failed() const { return file_.failed(); }

private:
    DayFile file_;
};

}  // namespace orvanta

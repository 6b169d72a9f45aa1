/*
 * Turns takes into CSV records and reads their numbers back. keep() lists a take's fields, quotes
 * them where needed and appends the record to the file of a day; lastTakeNumber() parses that
 * day's file so that numbering can go on from it. Both name the file through TakesFileName.
 * TakeFields and TakesFileHeader must keep the same column order, with the number first, because
 * lastTakeNumber() looks at the first field alone.
 */
#include "console/take_file.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <utility>

#include "base/text_helpers.h"
#include "console/daily_log_file.h"

namespace orvanta {

namespace fs = std::filesystem;

namespace {

// "2026-12-16 18:20:01" in local time.
std::string LocalDateTime(std::chrono::system_clock::time_point at) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    localtime_r(&seconds, &local);
    return FormatBounded("%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                         local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

// Two units give "0, 120". The comma makes QuotedField quote the whole list, so it stays one
// column of the record.
template <typename Text>
std::string Listed(const std::vector<TakeUnit>& units, Text text) {
    std::string list;
    for (const TakeUnit& unit : units) {
        list += (list.empty() ? "" : ", ") + text(unit);
    }
    return list;
}

std::vector<std::string> TakeFields(const Take& take) {
    return {
        std::to_string(take.number),
        take.kind,
        LocalDateTime(take.started),
        LocalDateTime(take.ended),
        TakeResultText(take.result),
        take.by,
        Listed(take.units, [](const TakeUnit& unit) { return unit.name; }),
        Listed(take.units, [](const TakeUnit& unit) { return TakeFrameText(unit.frameAtStart); }),
        Listed(take.units, [](const TakeUnit& unit) { return TakeFrameText(unit.frameAtEnd); })};
}

std::string QuotedField(const std::string& field) {
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        return field;
    }
    std::string quoted = "\"";
    for (char c : field) {
        // A name such as Crane "A" is written as "Crane ""A""", which ParseCsv turns back into the
        // same text.
        quoted += c == '"' ? "\"\"" : std::string(1, c);
    }
    return quoted + '"';
}

}  // namespace

std::vector<std::string> TakesFileHeader() {
    return {"Take", "Kind",  "Started",         "Ended",        "Result",
            "By",   "Units", "Frames at start", "Frames at end"};
}

std::string TakesFileName(std::chrono::year_month_day day) {
    return FormatBounded("takes-%04d-%02u-%02u.csv", static_cast<int>(day.year()),
                         static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
}

std::string CsvRecord(const std::vector<std::string>& fields) {
    std::string record;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        record += (i == 0 ? "" : ",") + QuotedField(fields[i]);
    }
    return record + "\r\n";
}

// Commas and line breaks separate only outside quotes. A CR outside quotes is dropped, so lines
// ending in LF alone read the same. Each record has at least one field, a blank line giving one
// empty field, so callers may use front().
std::vector<std::vector<std::string>> ParseCsv(std::string_view text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            record.push_back(std::exchange(field, {}));
        } else if (c == '\n') {
            record.push_back(std::exchange(field, {}));
            records.push_back(std::exchange(record, {}));
        } else if (c != '\r') {
            field += c;
        }
    }
    // Keeps a last record that has no line break after it; a text that ends in one adds nothing
    // here.
    if (!field.empty() || !record.empty()) {
        record.push_back(std::move(field));
        records.push_back(std::move(record));
    }
    return records;
}

TakeFile::TakeFile(fs::path directory, Reporter& reporter, Scheduler& scheduler)
    : file_(std::move(directory), TakesFileName, "Takes file", reporter, scheduler) {}

int TakeFile::lastTakeNumber(std::chrono::year_month_day day) {
    const std::optional<std::string> text = ReadRegularFile(file_.directory() / TakesFileName(day));
    int last = 0;
    for (const std::vector<std::string>& record : ParseCsv(text.value_or(""))) {
        int number = 0;
        const std::string& first = record.front();
        const auto [end, error] =
            std::from_chars(first.data(), first.data() + first.size(), number);
        // The whole field must be a number: the header's "Take" and a field like "12x" are passed
        // over. With no text to read, the result stays 0.
        if (error == std::errc() && end == first.data() + first.size()) {
            last = std::max(last, number);
        }
    }
    return last;
}

// A new file's header goes in with its first record, so the file never holds one alone.
void TakeFile::keep(const Take& take) {
    // Filed by its start: a take from 23:59 to 00:01 goes to the first day's file, the day its
    // number was counted in.
    file_.append(LocalDay(take.started), CsvRecord(TakeFields(take)), CsvRecord(TakesFileHeader()));
}

}  // namespace orvanta

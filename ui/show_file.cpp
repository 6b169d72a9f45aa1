/*
 * Turns the cue list into JSON and back. Reading goes from the opened file through a size-limited
 * read to ReadShowText, which checks the root and hands each cue to ReadCue and its targets to
 * ReadTargets. The first problem ends the read with no cues at all, so a caller never gets part of
 * a show. Problems are phrases without a subject, such as "repeats a cue number", because
 * ShowFileRefusal puts the file's name in front.
 */
#include "ui/show_file.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

#include "base/text_helpers.h"
#include "settings/file_replacement.h"
#include "settings/settings_file_bytes.h"

namespace orvanta::ui {

namespace {

// A frame as the fewest digits that read back as the same float ("37.60298", not the double
// "37.60298156738281" the float widens to), so the file stays readable.
double ShortestFrame(float frame) {
    std::array<char, 32> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), frame);
    double shortest = 0.0;
    std::from_chars(digits.data(), written.ptr, shortest);
    return shortest;
}

QJsonObject CueObject(const Cue& cue) {
    QJsonObject targets;
    // Units count from 0 in memory and from 1 in the file: unit 0 is written under "1". The
    // dereference relies on units() listing only units that have a target.
    for (int unit : cue.units()) {
        targets.insert(QString::number(unit + 1),
                       ShortestFrame(*cue.targets[static_cast<std::size_t>(unit)]));
    }
    return QJsonObject{{"number", QString::fromStdString(cue.number.text())},
                       {"name", QString::fromStdString(cue.name)},
                       {"note", QString::fromStdString(cue.note)},
                       {"targets", targets}};
}

// The cue's targets, or why they are not a show file's.
std::optional<std::string> ReadTargets(const QJsonObject& targets, Cue& cue) {
    for (auto it = targets.begin(); it != targets.end(); ++it) {
        bool isNumber = false;
        const int unit = it.key().toInt(&isNumber);
        // toInt also accepts spellings such as "01". Comparing with the number written back
        // refuses them, so two keys cannot both mean unit 1.
        if (!isNumber || unit < 1 || unit > kUnitCount || it.key() != QString::number(unit)) {
            // The range is spelled out here while the test uses kUnitCount; change them together.
            return "has a target for \"" + it.key().toStdString() + "\", no unit 1 to 10";
        }
        const double frame = it.value().toDouble(std::nan(""));
        // A text, null or true under a unit's key is refused here, not read as frame 0.
        if (!it.value().isDouble() || !std::isfinite(frame)) {
            return FormatBounded("has a target of unit %d that is no number", unit);
        }
        cue.targets[static_cast<std::size_t>(unit - 1)] = static_cast<float>(frame);
    }
    return std::nullopt;
}

// Expects a fresh `cue`, since ReadTargets sets only the units it finds. After a problem the cue
// may be half filled and is to be discarded.
std::optional<std::string> ReadCue(const QJsonValue& value, int position, Cue& cue) {
    const std::string where = FormatBounded("cue %d ", position);
    const QJsonObject object = value.toObject();
    const std::optional<CueNumber> number =
        CueNumber::Parse(object.value("number").toString().toStdString());
    // The number must be a JSON text: "2.5" is taken, a bare 2.5 is refused. A value that is no
    // object gave an empty one above, so the lookups before this test still work.
    if (!value.isObject() || !object.value("number").isString() || !number) {
        return where + "has no cue number";
    }
    cue.number = *number;
    for (const auto& [key, text] : {std::pair{"name", &cue.name}, std::pair{"note", &cue.note}}) {
        const QJsonValue field = object.value(key);
        // A missing name or note is allowed and reads as empty; one that is present must be a
        // text, so null is refused.
        if (!field.isUndefined() && !field.isString()) {
            return where + "has a " + key + " that is no text";
        }
        *text = field.toString().toStdString();
    }
    // The object must be there but may be empty: a cue without any unit is accepted.
    if (!object.value("targets").isObject()) {
        return where + "has no targets";
    }
    if (std::optional<std::string> problem = ReadTargets(object.value("targets").toObject(), cue)) {
        return where + *problem;
    }
    return std::nullopt;
}

ShowFileRead ReadShowText(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    const QJsonObject root = document.object();
    if (document.isNull() || !document.isObject() ||
        root.value("format").toString() != kShowFileFormat) {
        return {{}, "is not an Orvanta show file"};
    }
    // A version that is missing, not a number or not whole, such as 1.5, becomes 0 and is refused
    // below.
    const int version = root.value("version").toInt(0);
    if (version < 1 || !root.value("cues").isArray()) {
        return {{}, "is not an Orvanta show file"};
    }
    // Tested after the cues array, so a newer file without that array is reported as no show file,
    // not as too new.
    if (version > kShowFileVersion) {
        return {{},
                FormatBounded("is of show file version %d, newer than this console reads (%d)",
                              version, kShowFileVersion)};
    }
    ShowFileRead read;
    const QJsonArray cues = root.value("cues").toArray();
    for (int position = 0; position < cues.size(); ++position) {
        Cue cue;
        // Messages count cues from 1: a fault in the first element reads "cue 1 has no targets".
        if (std::optional<std::string> problem = ReadCue(cues.at(position), position + 1, cue)) {
            return {{}, *problem};
        }
        read.cues.push_back(std::move(cue));
    }
    if (!NumbersUnique(read.cues)) {
        return {{}, "repeats a cue number"};
    }
    return read;
}

}  // namespace

ShowFileRead ReadShowFile(const std::string& path) {
    OpenedSettingsFile opened = OpenSettingsFile(path);
    // Comes before the open check, so that a path to another kind of file is refused by its kind
    // and not with a system error.
    if (opened.otherKind != nullptr) {
        return {{}, "is " + std::string(opened.otherKind) + ", not a show file"};
    }
    if (!opened.file.isOpen()) {
        return {{}, "cannot be read: " + std::system_category().message(opened.errorNumber)};
    }
    // The budget's two limits are equal for this single file, so running into either one means the
    // same and gets the same message.
    SettingsReadBudget budget({kShowFileLimit, kShowFileLimit});
    const SettingsFileBytes bytes = ReadSettingsFileBytes(opened.file.descriptor(), budget);
    if (bytes.end == SettingsFileEnd::FileLimit || bytes.end == SettingsFileEnd::TotalLimit) {
        // The 1 MiB in the text is kShowFileLimit, 1 << 20 bytes; keep them in step.
        return {{}, "is over 1 MiB, too large for a show file"};
    }
    if (bytes.end != SettingsFileEnd::Whole) {
        return {{}, "cannot be read: " + std::system_category().message(bytes.errorNumber)};
    }
    return ReadShowText(QByteArray::fromStdString(bytes.bytes));
}

// Cue numbers are not compared here, while ReadShowText refuses a repeated one: the caller must
// pass a list with unique numbers for the file to open again.
std::string WriteShowFile(const std::string& path, const std::vector<Cue>& cues, FileCalls& files) {
    QJsonArray list;
    for (const Cue& cue : cues) {
        list.append(CueObject(cue));
    }
    const QJsonObject root{
        {"format", kShowFileFormat}, {"version", kShowFileVersion}, {"cues", list}};
    // Replaced as the settings file is: the same checks of the file, then QSaveFile.
    const QByteArray text = QJsonDocument(root).toJson(QJsonDocument::Indented);
    const FileReplacement written = ReplaceFileWithReason(
        path, std::string_view(text.constData(), static_cast<std::size_t>(text.size())), files);
    return written.replaced() ? std::string() : written.reason;
}

std::string ShowFileRefusal(const std::string& path, const std::string& problem) {
    return "Show file \"" + path + "\" " + problem + " - the cues in the console are kept";
}

}  // namespace orvanta::ui

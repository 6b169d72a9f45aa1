/*
 * Translates the command words into an OSC address with an optional frame, and a unit's report
 * into a line of text. RequestFor tries the table of plain commands first, then the three commands
 * that may take a second word. That word is checked here, so a bad one is refused with a reason
 * before anything is sent. UnitStatusLine serves the way back, when the console's status messages
 * arrive.
 */
#include "app/remote/remote_request.h"

#include <charconv>
#include <cmath>
#include <map>

#include "osc/osc_address.h"

namespace orvanta {

namespace {

// Commands that take no word after them.
const std::map<std::string, std::string, std::less<>> kPlainCommands = {
    {"stop", "/orvanta/stop"},
    {"goto", "/orvanta/all/goto"},
    {"shoot", "/orvanta/all/shoot"},
    {"run", "/orvanta/all/forward_run"},
};

// Looked up only after the word "step", so "step stop" and the plain "stop" reach different
// addresses.
const std::map<std::string, std::string, std::less<>> kStepCommands = {
    {"execute", "/orvanta/step/execute"},
    {"resume", "/orvanta/step/resume"},
    {"stop", "/orvanta/step/stop"},
};

std::optional<float> FrameNumber(const std::string& text) {
    float frame = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), frame);
    // The number must use up the whole text, so "12x" is refused. from_chars also reads "inf" and
    // "nan", which the last test turns away.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(frame)) {
        return std::nullopt;
    }
    return frame;
}

// Returns the number as the user counts units. "03" is read as 3, so the address built from it has
// no leading zero.
std::optional<int> UnitNumber(const std::string& text) {
    int unit = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), unit);
    if (error != std::errc() || end != text.data() + text.size() || unit < kOscFirstUnit ||
        unit > kOscLastUnit) {
        return std::nullopt;
    }
    return unit;
}

std::optional<RemoteRequest> Refused(std::string& problem, std::string why) {
    problem = std::move(why);
    return std::nullopt;
}

// Without a precision, to_chars writes the shortest text that reads back as the same float: 120
// gives "120" and 0.5 gives "0.5". 32 characters hold any float in that form.
std::string FrameText(float frame) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, frame);
    return std::string(text, result.ptr);
}

}  // namespace

std::optional<RemoteRequest> RequestFor(const std::vector<std::string>& words,
                                        std::string& problem) {
    if (words.empty()) {
        return Refused(problem, "no command given");
    }
    const std::string& command = words[0];
    const std::size_t count = words.size();
    if (const auto plain = kPlainCommands.find(command); plain != kPlainCommands.end()) {
        if (count != 1) {
            return Refused(problem, "'" + command + "' takes nothing after it");
        }
        return RemoteRequest{plain->second, std::nullopt};
    }
    if (command == "status") {
        if (count == 1) {
            return RemoteRequest{"/orvanta/status", std::nullopt};
        }
        // The count is tested first, so words[1] is read only when it exists. A missing number
        // never gets here, and an extra word ends in the same refusal as a bad number.
        const std::optional<int> unit = count == 2 ? UnitNumber(words[1]) : std::nullopt;
        if (!unit) {
            return Refused(problem, "'status' takes nothing or a unit number, 1 to 10");
        }
        return RemoteRequest{"/orvanta/unit/" + std::to_string(*unit) + "/status", std::nullopt};
    }
    if (command == "goto-frame") {
        const std::optional<float> frame = count == 2 ? FrameNumber(words[1]) : std::nullopt;
        if (!frame) {
            return Refused(problem, "'goto-frame' takes one number, the frame");
        }
        return RemoteRequest{"/orvanta/all/goto_frame", frame};
    }
    if (command == "step") {
        // A wrong number of words gives end(), just as an unknown word does, so one test refuses
        // both.
        const auto step = count == 2 ? kStepCommands.find(words[1]) : kStepCommands.end();
        if (step == kStepCommands.end()) {
            return Refused(problem, "'step' takes execute, resume or stop");
        }
        return RemoteRequest{step->second, std::nullopt};
    }
    return Refused(problem, "unknown command '" + command + "'");
}

std::string UnitStatusLine(const RemoteUnitReport& report) {
    // The report counts units from 0, so the first unit's number is added to show the one a user
    // types after "status". An empty name leaves no double space before the colon.
    return "Tarlo " + std::to_string(report.unit + kOscFirstUnit) +
           (report.name.empty() ? "" : " " + report.name) + ": " + report.stateText +
           " (run state " + std::to_string(report.runState) + "), frame " +
           FrameText(report.frame) + (report.linkUp ? ", link up" : ", link down") +
           (report.inTake ? "" : ", out of the take");
}

}  // namespace orvanta

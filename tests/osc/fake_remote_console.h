/*
 * Stands in for a console behind the RemoteConsole interface, so that a test can drive remote
 * surfaces without units or a supervisor. Commands, steps and cues are first written to `calls` as
 * text, then answered through one shared path, at once or when the test chooses. Stops bypass that
 * path and return their answer directly. Queries hand back whatever the test has put in the public
 * fields, and nothing here changes those in response to a command.
 */
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "osc/osc_address.h"
#include "osc/remote_console.h"

namespace orvanta::test_support {

// A console that records what remote surfaces ask of it and answers as the test sets.
class FakeRemoteConsole final : public RemoteConsole {
public:
    // How commands and steps are answered; `holdAnswers` keeps them for the test to give.
    RemoteAnswer answer{true, "Done"};
    bool holdAnswers = false;
    // Clearing `holdAnswers` does not release these: the test must invoke each one itself, with an
    // answer of its choosing.
    std::vector<RemoteAnswered> heldAnswers;

    RemoteAnswer stopAnswer{true, "All Stop"};
    // Runs inside stopEverything, where the console reports the stop it obeys.
    std::function<void(const std::string& source)> onStop;

    // Only reported, not enforced: a command is recorded and answered even when this is false.
    bool armed = true;
    std::vector<RemoteUnitReport> units;
    RemoteState consoleState;
    std::vector<RemoteCue> cueList;

    // What was asked, one text each: "command(all, Shoot, 0) OSC from 127.0.0.1:5000",
    // "step(Execute) ...", "stop OSC stop from ...".
    std::vector<std::string> calls;
    std::vector<std::string> logLines;
    std::vector<std::string> alarms;

    void command(std::optional<int> unit, RemoteAction action, float frame,
                 const std::string& source, RemoteAnswered answered) override {
        // The unit is written as passed, with no offset, and the call is recorded before the
        // answer, so a callback that runs at once already finds it in `calls`.
        calls.push_back("command(" + (unit ? std::to_string(*unit) : std::string("all")) + ", " +
                        std::string(ActionName(action)) + ", " + FrameText(frame) + ") " + source);
        give(std::move(answered));
    }
    void step(RemoteStepAction action, const std::string& source,
              RemoteAnswered answered) override {
        calls.push_back("step(" + std::string(StepActionName(action)) + ") " + source);
        give(std::move(answered));
    }
    void cue(RemoteCueAction action, const std::optional<std::string>& number,
             const std::string& source, RemoteAnswered answered) override {
        calls.push_back(std::string(action == RemoteCueAction::Go ? "cue go(" : "cue load(") +
                        number.value_or("selected") + ") " + source);
        give(std::move(answered));
    }
    std::vector<RemoteCue> cues() const override { return cueList; }
    RemoteAnswer stopEverything(const std::string& source) override {
        calls.push_back("stop " + source);
        // Runs before `stopAnswer` is read, so the hook can still change what this stop returns.
        if (onStop) {
            onStop(source);
        }
        return stopAnswer;
    }
    std::vector<RemoteUnitReport> connectedUnits() const override { return units; }
    RemoteUnitReport unitReport(int unit) const override {
        // The first match wins if a unit is listed twice; an unlisted one gets a placeholder
        // carrying the number asked for.
        for (const RemoteUnitReport& report : units) {
            if (report.unit == unit) {
                return report;
            }
        }
        return RemoteUnitReport{unit, "Not connected", 0, 0.0f, false, "", true};
    }
    bool remoteMotionArmed() const override { return armed; }
    RemoteState state() const override { return consoleState; }
    void log(const std::string& text) override { logLines.push_back(text); }
    void alarm(const std::string& text) override { alarms.push_back(text); }

private:
    static std::string FrameText(float frame) {
        std::string text = std::to_string(frame);
        // to_string writes six decimals, so the strip ends at the point at the latest: 250 goes
        // from "250.000000" to "250." to "250", keeping its own zero, and 12.5 stays "12.5".
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') {
            text.pop_back();
        }
        return text;
    }
    void give(RemoteAnswered answered) {
        if (holdAnswers) {
            heldAnswers.push_back(std::move(answered));
        } else {
            answered(answer);
        }
    }
};

}  // namespace orvanta::test_support

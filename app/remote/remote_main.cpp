// orvanta-remote: sends one command to an Orvanta console over OSC, waits for the console's
// answer and prints it. Exit status: 0 done, 1 refused, 2 no answer or a bad command line.

#include <poll.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/remote/remote_request.h"
#include "base/version.h"
#include "osc/osc_address.h"
#include "osc/osc_server.h"

namespace orvanta {
namespace {

constexpr int kExitDone = 0;
constexpr int kExitRefused = 1;
// The same status as kExitUsage, so a script tells the two apart only by the text on the error
// stream.
constexpr int kExitNoAnswer = 2;
constexpr int kExitUsage = 2;
constexpr int kHighestPort = 65535;

constexpr const char* kDescription =
    "Sends one command to an Orvanta console over OSC and prints the console's answer.\n"
    "\n"
    "Commands:\n"
    "  stop                       stop every unit, like the console's stop keys\n"
    "  status [N]                 the run state and frame of each connected unit, or of unit N\n"
    "  goto-frame F               load frame F as every unit's goto target\n"
    "  goto                       send every unit to its goto target\n"
    "  shoot                      shoot with every unit\n"
    "  run                        Forward Run with every unit\n"
    "  step execute|resume|stop   start, resume or stop the step run\n"
    "\n"
    "Exit status: 0 done, 1 refused by the console, 2 no answer or a bad command line.";

// Serves three times: as the address that asks for a token, as the address its echo goes to, and
// as the name in the console's reply to that echo.
constexpr const char* kConfirm = "/orvanta/confirm";

// What the console sends back: the token that confirms this program's address and the reply
// to its echo, then the lines of a status and the reply to the command.
class Answer final : public OscServerHandler {
public:
    // `address` is the command's own OSC address; a reply must name it to count as the command's
    // answer.
    explicit Answer(std::string address) : address_(std::move(address)) {}

    const std::optional<std::string>& token() const { return token_; }
    bool confirmed() const { return confirmed_; }
    const std::optional<RemoteAnswer>& reply() const { return reply_; }
    const std::vector<std::string>& unitLines() const { return unitLines_; }

private:
    // Sorts what arrives by address and type tags together. The tags are compared before a field
    // is read, so each index below meets the type it expects, and a message that fits no case is
    // dropped without a word.
    void message(const OscIncoming& incoming) override {
        if (incoming.address == kConfirm && incoming.types == "s") {
            token_ = std::string(incoming.string(0));
            return;
        }
        if (incoming.address == "/orvanta/reply" && incoming.types == "sis") {
            // A reply's first string names the address it answers. That keeps the reply to the
            // token's echo from passing for the command's reply, which would end the wait too
            // early.
            if (incoming.string(0) == address_) {
                // Only the number 1 means done; any other leads to the refused exit status.
                reply_ = RemoteAnswer{incoming.number(1) == 1, std::string(incoming.string(2))};
            } else if (incoming.string(0) == kConfirm) {
                confirmed_ = true;
            }
            return;
        }
        const OscRequest status = ParseOscAddress(incoming.address);
        // The six tags match the reads at indexes 0 to 5: string, whole number, float, whole
        // number, string, whole number. The numbers at 3 and 5 are flags, set when not 0. Lines
        // are kept in order of arrival and printed once the reply is in.
        if (status.kind == OscRequestKind::UnitStatus && incoming.types == "sifisi") {
            unitLines_.push_back(UnitStatusLine(RemoteUnitReport{
                status.unit, std::string(incoming.string(0)), static_cast<int>(incoming.number(1)),
                static_cast<float>(incoming.number(2)), incoming.number(3) != 0,
                std::string(incoming.string(4)), incoming.number(5) != 0}));
        }
    }
    // Nothing is done for data that is not a well-formed message; the wait goes on until its
    // deadline.
    void malformed(std::string_view) override {}

    std::string address_;
    std::optional<std::string> token_;
    bool confirmed_ = false;
    std::optional<RemoteAnswer> reply_;
    std::vector<std::string> unitLines_;
};

// Prints the problem with the whole help on the error stream and returns the exit status, so a
// caller can refuse in one return statement.
int Refuse(const QCommandLineParser& parser, const std::string& problem) {
    std::cerr << "orvanta-remote: " << problem << "\n\n" << parser.helpText().toStdString();
    return kExitUsage;
}

// A number option's value from `lowest` to `highest`.
std::optional<int> NumberOption(const QCommandLineParser& parser, const QCommandLineOption& option,
                                int lowest, int highest) {
    bool isNumber = false;
    const int value = parser.value(option).toInt(&isNumber);
    // Both bounds are allowed. Text such as "9000x", or an empty value, fails toInt and gives
    // nothing, just like a number out of range.
    if (!isNumber || value < lowest || value > highest) {
        return std::nullopt;
    }
    return value;
}

// Reads what `client` receives until `done` or `deadline`.
void Await(OscServer& client, const std::function<bool()>& done,
           std::chrono::steady_clock::time_point deadline) {
    // The condition is tested before the clock, so an answer that is already in counts even when
    // the deadline has passed.
    while (!done()) {
        // Worked out again on each pass, so unrelated messages cannot stretch the wait. The cast
        // drops fractions: with 0.9 ms left the count is 0 and the wait ends.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return;
        }
        pollfd watched{client.socket(), POLLIN, 0};
        // Zero (time ran out) and -1 (for example, interrupted by a signal) both go round the loop
        // again, where the clock decides whether to wait on. The count fits an int because
        // --timeout stops at 3600000.
        if (::poll(&watched, 1, static_cast<int>(left.count())) > 0) {
            client.receiveWaiting(64);
        }
    }
}

// Confirms this program's address to the console, so that its answers come whole rather than
// cut to a few times the command's size: asks a token and echoes it. A console that does not
// answer in time is sent the command all the same.
void ConfirmAddress(OscServer& client, const OscEndpoint& console, const Answer& answer,
                    std::chrono::steady_clock::time_point deadline) {
    // A message without arguments asks for the token; the one sent below carries it back.
    client.send(console, kConfirm, OscMessage());
    Await(
        client, [&] { return answer.token().has_value(); }, deadline);
    // No token here means the deadline has passed, so there is nothing to echo and no time to wait
    // for a confirmation.
    if (answer.token()) {
        client.send(console, kConfirm, OscMessage().add(*answer.token()));
        Await(
            client, [&] { return answer.confirmed(); }, deadline);
    }
}

// Checks the whole command line before it opens a socket, then confirms the address, sends the
// command and waits for its reply. The result is the program's exit status.
int Run(const QCoreApplication& application) {
    QCommandLineParser parser;
    parser.setApplicationDescription(kDescription);
    // A negative frame after goto-frame is the command's, not an option.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption host("host", "The console's address (default 127.0.0.1).", "H",
                                  "127.0.0.1");
    const QCommandLineOption port("port", "The console's OSC port, its OscPort (default 9000).",
                                  "P", "9000");
    const QCommandLineOption timeout(
        "timeout", "How long to wait for the answer, in milliseconds (default 2000).", "MS",
        "2000");
    parser.addOptions({host, port, timeout});
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument("command", "The command and its arguments (see above).",
                                 "command [argument]");
    // parse() leaves errors, help and version to the code below, so a bad command line ends with
    // kExitUsage and not with a status Qt picks.
    if (!parser.parse(application.arguments())) {
        return Refuse(parser, parser.errorText().toStdString());
    }
    if (parser.isSet(help)) {
        std::cout << parser.helpText().toStdString();
        return kExitDone;
    }
    if (parser.isSet(version)) {
        std::cout << "orvanta-remote " << kProgramVersion << '\n';
        return kExitDone;
    }
    std::vector<std::string> words;
    for (const QString& word : parser.positionalArguments()) {
        words.push_back(word.toStdString());
    }
    std::string problem;
    const std::optional<RemoteRequest> request = RequestFor(words, problem);
    // Both numbers are read before anything is refused, but only one problem is reported: the
    // command's first, then the port's, then the timeout's.
    const std::optional<int> consolePort = NumberOption(parser, port, 1, kHighestPort);
    // Zero is allowed: the command is still sent, but no time is spent waiting for its reply.
    const std::optional<int> waitMs = NumberOption(parser, timeout, 0, 3'600'000);
    if (!request) {
        return Refuse(parser, problem);
    }
    if (!consolePort || !waitMs) {
        return Refuse(parser, !consolePort ? "--port takes a port number, 1 to 65535"
                                           : "--timeout takes milliseconds, 0 to 3600000");
    }

    // Declared before the client that hands it messages, so it is destroyed after it.
    Answer answer(request->address);
    OscServer client(0, answer);
    OscMessage message;
    // Only goto-frame carries an argument; the other commands are an address alone.
    if (request->frame) {
        message.add(*request->frame);
    }
    const OscEndpoint console{parser.value(host).toStdString(), *consolePort};
    // One deadline covers the token, the confirmation and the reply. With 2000 ms, if confirming
    // takes 500, the reply has 1500 left.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(*waitMs);
    if (client.listening()) {
        ConfirmAddress(client, console, answer, deadline);
    }
    // Without a listening socket no reply could be heard, so the command is not sent at all.
    if (!client.listening() || !client.send(console, request->address, message)) {
        std::cerr << "orvanta-remote: cannot send to " << console.text() << '\n';
        return kExitNoAnswer;
    }
    Await(
        client, [&] { return answer.reply().has_value(); }, deadline);
    // Status lines that came without a final reply are not printed, since the list may be
    // incomplete.
    if (!answer.reply()) {
        std::cerr << "orvanta-remote: no answer from " << console.text() << " within " << *waitMs
                  << " ms\n";
        return kExitNoAnswer;
    }
    for (const std::string& line : answer.unitLines()) {
        std::cout << line << '\n';
    }
    std::cout << answer.reply()->text << '\n';
    // The reply's text goes to standard output for a refusal too; only the exit status tells the
    // two apart.
    return answer.reply()->done ? kExitDone : kExitRefused;
}

}  // namespace
}  // namespace orvanta

int main(int argc, char** argv) {
    // Must exist before Run asks it for the arguments. Its event loop is never started, as Await
    // polls the socket itself.
    const QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName("orvanta-remote");
    QCoreApplication::setApplicationVersion(orvanta::kProgramVersion);
    return orvanta::Run(application);
}

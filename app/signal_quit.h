#pragma once

#include <csignal>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace orvanta {

// Ends the console cleanly on SIGTERM, SIGINT (Ctrl+C in the terminal) and SIGHUP (the terminal
// closed). The handler itself only writes the signal's number to a pipe; a socket notifier reads
// it back on the event loop, where `received` may do anything. One at a time; the handlers it
// replaced come back when it goes.
class SignalQuit {
public:
    explicit SignalQuit(std::function<void(int signalNumber)> received);
    SignalQuit(const SignalQuit&) = delete;
    SignalQuit& operator=(const SignalQuit&) = delete;
    ~SignalQuit();

    // Whether the pipe and the handlers are in place.
    bool installed() const { return notifier_ != nullptr; }

private:
    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

    void readSignals();

    std::function<void(int)> received_;
    int readEnd_ = -1;
    int writeEnd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previous_[std::size(kSignals)] = {};
};

}  // namespace orvanta

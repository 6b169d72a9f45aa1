#include "app/signal_quit.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace orvanta {

namespace {

// Where the handler writes: only an int, read in the handler, which is async-signal-safe.
volatile std::sig_atomic_t gSignalPipe = -1;

// Only async-signal-safe work: one write() of one byte, errno kept as it was. A full pipe drops
// the byte; the signals already in it end the console all the same.
extern "C" void WriteSignalNumber(int signalNumber) {
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(gSignalPipe, &byte, 1);
    errno = savedErrno;
}

}  // namespace

SignalQuit::SignalQuit(std::function<void(int signalNumber)> received)
    : received_(std::move(received)) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
    gSignalPipe = writeEnd_;
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readSignals(); });
    struct sigaction action = {};
    action.sa_handler = WriteSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], &action, &previous_[i]);
    }
}

SignalQuit::~SignalQuit() {
    if (!installed()) {
        return;
    }
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], &previous_[i], nullptr);
    }
    gSignalPipe = -1;
    notifier_.reset();
    ::close(readEnd_);
    ::close(writeEnd_);
}

void SignalQuit::readSignals() {
    unsigned char byte = 0;
    while (::read(readEnd_, &byte, 1) == 1) {
        received_(byte);
    }
}

}  // namespace orvanta

/*
 * Drives the real console window inside a benchmark process, through the same page and key
 * handlers an operator's input reaches. Opening several units goes strictly in turn, and the first
 * unit that fails ends the sequence, leaving the earlier ones open. Waiting runs through the
 * shared event wait, while message boxes are answered on the spot.
 */
#include "bench/console_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "settings/console_settings.h"

namespace orvanta::bench {

namespace {

void SendKey(QWidget& window, QEvent::Type type, Qt::Key key) {
    // sendEvent delivers before it returns, so the event can live on the stack and a press is
    // handled before its release is sent.
    QKeyEvent event(type, key, Qt::NoModifier);
    QApplication::sendEvent(&window, &event);
}

}  // namespace

ConsoleWindow::ConsoleWindow()
    : context_(network_, scheduler_, reporter_),
      window_(ui::ConsoleSetup{context_, reporter_, ui::QtTimers(),
                               [](Reporter& out) { return LoadConsoleSettingsFrom(out); },
                               files_}) {
    reporter_.setBoxPresenter([this](const BoxMessage& box, std::function<void()> closed) {
        std::fprintf(stderr, "message box: %s\n", box.text.c_str());
        // Closed is reported before onBox runs, so the handler meets a box that is already
        // finished.
        closed();
        if (onBox) {
            onBox(box);
        }
    });
}

void ConsoleWindow::open(int unit, std::uint32_t address, std::uint16_t port) {
    ConnectionPage& page = window_.connectionPage();
    page.AddressChanged(unit, address);
    page.PortTextChanged(unit, std::to_string(port));
    page.Open(unit);
}

bool ConsoleWindow::openInTurn(int count, std::uint16_t port) {
    for (int unit = 0; unit < count; ++unit) {
        if (!openAndAwait(unit, port)) {
            return false;
        }
    }
    return true;
}

bool ConsoleWindow::openInTurn(const std::array<std::uint16_t, kUnitCount>& ports) {
    for (int unit = 0; unit < kUnitCount; ++unit) {
        if (!openAndAwait(unit, ports[static_cast<std::size_t>(unit)])) {
            return false;
        }
    }
    return true;
}

bool ConsoleWindow::openAndAwait(int unit, std::uint16_t port) {
    open(unit, kLocalAddress, port);
    // Connected alone is not enough: the opening request may still be unanswered, so the queue
    // must be empty too.
    const bool opened = events_.until([&] {
        return context_.unitTable.isConnected(unit) && context_.link(unit).waitingRequests() == 0;
    });
    if (!opened) {
        std::fprintf(stderr, "unit %d did not open\n", unit + 1);
    }
    return opened;
}

void ConsoleWindow::pressStopKey() {
    SendKey(window_, QEvent::KeyPress, Qt::Key_Escape);
    SendKey(window_, QEvent::KeyRelease, Qt::Key_Escape);
}

namespace {

char** OnTheOffscreenPlatform(char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return argv;
}

}  // namespace

OffscreenApplication::OffscreenApplication(char** argv)
    : application_(argc_, OnTheOffscreenPlatform(argv)) {}

int CountArgument(int argc, char** argv, int fallback) {
    // atoi gives 0 for text without a number, so "abc", "0" and "-3" all become 1, not the
    // fallback.
    return argc > 1 ? std::max(1, std::atoi(argv[1])) : fallback;
}

}  // namespace orvanta::bench

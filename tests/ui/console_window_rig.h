#pragma once

#include <QCoreApplication>
#include <QStringList>
#include <memory>
#include <vector>

#include "console/console_context.h"
#include "tests/support/manual_timer_service.h"
#include "ui/dialog_controls.h"
#include "ui/orvanta_dialog.h"
#include "ui/qt_reporter.h"

namespace orvanta::testing {

// The console's main window on a socket layer of the test's choice, with message boxes
// recorded instead of shown and timers that only fire when the test calls onTimer.
class ConsoleWindowRig {
public:
    explicit ConsoleWindowRig(SocketLayer& sockets, Settings settings = DefaultSettings())
        : context(sockets, reporter) {
        reporter.setBoxPresenter([this](const QString& text) { boxes << text; });
        window = std::make_unique<ui::COrvantaDlg>(ui::ConsoleSetup{
            context, reporter, recordTimers(), [settings](Reporter&) { return settings; }});
        window->show();
        QCoreApplication::processEvents();
    }

    static Settings DefaultSettings() {
        Settings texts;
        texts.addresses.fill("127.0.0.1");
        texts.names.fill("localhost");
        return texts;
    }

    template <typename Widget>
    Widget* control(int id) const {
        return ui::FindControl<Widget>(window.get(), id);
    }

    QString statusLine() const { return control<QLabel>(1047)->text(); }
    // The timers of the main window (the first made) and of the pages, in order of creation.
    ManualTimerService& timers(std::size_t index = 0) { return *timers_.at(index); }

    ui::QtReporter reporter;
    ConsoleContext context;
    QStringList boxes;
    std::unique_ptr<ui::COrvantaDlg> window;

private:
    ui::TimerFactory recordTimers() {
        return [this](std::function<void(int)>) -> std::unique_ptr<TimerService> {
            auto timers = std::make_unique<ManualTimerService>();
            timers_.push_back(timers.get());
            return timers;
        };
    }

    std::vector<ManualTimerService*> timers_;
};

}  // namespace orvanta::testing

#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTest>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/console_context.h"
#include "platform/qt_save_file.h"
#include "tests/support/event_loop.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/manual_timer_service.h"
#include "tests/ui/qt_test_printers.h"
#include "ui/api_tab_ctrl.h"
#include "ui/dialog_controls.h"
#include "ui/orvanta_dialog.h"
#include "ui/qt_reporter.h"

namespace orvanta::test_support {

// The first line of a hover text or accessible description: a status button's second line tells
// how the unit's link fares.
inline QString FirstLine(const QString& text) {
    return text.section(QLatin1Char('\n'), 0, 0);
}

// Replaces the edit's text by typing `text` into it, as the operator would.
// A control stands at its layout place; a check box or radio button may be taller and wider, to
// hold the style's indicator, around the same centre line.
inline void ExpectAtLayoutPlace(const QWidget* control, QRect laidOut) {
    if (qobject_cast<const QCheckBox*>(control) == nullptr &&
        qobject_cast<const QRadioButton*>(control) == nullptr) {
        EXPECT_EQ(control->geometry(), laidOut);
        return;
    }
    EXPECT_EQ(control->x(), laidOut.x());
    EXPECT_NEAR(control->geometry().center().y(), laidOut.center().y(), 1);
    EXPECT_GE(control->width(), laidOut.width());
    EXPECT_GE(control->height(), laidOut.height());
}

inline void TypeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// The console's main window on a network of the test's choice, with message boxes recorded
// (and closed at once) instead of shown, timers that only fire when the test calls onTimer, and
// bounds that pass only when the test advances the clock.
class WindowHarness {
public:
    // The settings as if read from `settingsPath`, where Save writes.
    explicit WindowHarness(UnitNetwork& network, Settings settings = DefaultSettings(),
                           std::string settingsPath = kSettingsFileName)
        : WindowHarness(network, Loaded(std::move(settings), std::move(settingsPath))) {}

    // The window started with what a read of the settings found, its problems included.
    WindowHarness(UnitNetwork& network, const LoadedSettings& loaded)
        : context(network, clock, reporter) {
        reporter.setBoxPresenter(
            [this](const BoxMessage& message, const std::function<void()>& closed) {
                boxes << QString::fromStdString(message.text);
                boxTitles << QString::fromStdString(message.title);
                closed();
            });
        window = std::make_unique<ui::COrvantaDlg>(ui::ConsoleSetup{
            context, reporter, recordTimers(), [loaded](Reporter&) { return loaded; }, files});
        window->show();
        QCoreApplication::processEvents();
    }

    static LoadedSettings Loaded(Settings settings, std::string path) {
        LoadedSettings loaded;
        loaded.values = std::move(settings);
        loaded.path = std::move(path);
        return loaded;
    }

    static Settings DefaultSettings() {
        Settings texts;
        texts.addresses.fill("127.0.0.1");
        texts.names.fill("localhost");
        return texts;
    }

    // Control ids are unique only within one dialog: 1032 is both the Connection page's Open for
    // unit 4 and the Control page's Stop for unit 3. Where ids collide, tests look the control up
    // inside its page (FindControl on the page widget).
    template <typename Widget>
    Widget* control(int id) const {
        return ui::FindControl<Widget>(window.get(), id);
    }
    void typeInto(int editId, const QString& text) { TypeInto(control<QLineEdit>(editId), text); }

    // Opens units 0..count-1 from the Connection page, each to `port` at the address its settings
    // give.
    ::testing::AssertionResult openUnits(int count, std::uint16_t port) {
        QWidget* page = window->tabs()->pageWindow(kConnectionTab);
        for (int unit = 0; unit < count; ++unit) {
            ui::FindControl<QLineEdit>(page, kPortBoxes[unit])->setText(QString::number(port));
            QTest::mouseClick(ui::FindControl<QPushButton>(page, kOpenButtons[unit]),
                              Qt::LeftButton);
            const bool opened = RunEventsUntil([&] {
                return context.unitTable.isConnected(unit) &&
                       context.link(unit).waitingRequests() == 0;
            });
            if (!opened) {
                return ::testing::AssertionFailure()
                       << "unit " << unit + 1 << " did not open: " << statusLine().toStdString();
            }
        }
        return ::testing::AssertionSuccess();
    }

    QString statusLine() const { return control<QLabel>(1047)->text(); }
    // The timers of the main window (the first made) and of the pages, in order of creation.
    ManualTimerService& timers(std::size_t index = 0) { return *timers_.at(index); }
    // Fires a timer of the main window (or of a page, as `timers`) as its event loop would.
    void fireTimer(int timerId, std::size_t index = 0) { timerOwners_.at(index)(timerId); }

    // Lets the sockets deliver until no request waits for a reply on any link.
    bool settle() {
        return RunEventsUntil([&] {
            for (int unit = 0; unit < kUnitCount; ++unit) {
                if (context.link(unit).waitingRequests() != 0) {
                    return false;
                }
            }
            return true;
        });
    }

    ui::QtReporter reporter;
    QtSaveFileCalls files;
    ManualScheduler clock;
    ConsoleContext context;
    QStringList boxes;
    QStringList boxTitles;
    std::unique_ptr<ui::COrvantaDlg> window;

private:
    static constexpr int kConnectionTab = 0;
    static constexpr std::array<int, kUnitCount> kPortBoxes{1003, 1009, 1015, 1027, 1029,
                                                            1162, 1163, 1164, 1165, 1166};
    static constexpr std::array<int, kUnitCount> kOpenButtons{1005, 1011, 1018, 1032, 1035,
                                                              1157, 1158, 1159, 1160, 1161};

    ui::TimerFactory recordTimers() {
        return [this](std::function<void(int)> owner) -> std::unique_ptr<TimerService> {
            auto timers = std::make_unique<ManualTimerService>();
            timers_.push_back(timers.get());
            timerOwners_.push_back(std::move(owner));
            return timers;
        };
    }

    std::vector<ManualTimerService*> timers_;
    std::vector<std::function<void(int)>> timerOwners_;
};

}  // namespace orvanta::test_support

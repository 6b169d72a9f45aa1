#pragma once

#include <QLoggingCategory>
#include <QPointer>
#include <QString>
#include <functional>

#include "base/reporter.h"
#include "ui/console_text.h"

class QLabel;
class QWidget;

Q_DECLARE_LOGGING_CATEGORY(lcOrvantaTrace)

namespace orvanta::ui {

// Shows a message box without a nested event loop and without modality: the console goes on
// while the box is open, its stop controls act, and `closed` is told once the operator has
// dismissed it.
void OpenMessageBox(const BoxMessage& message, QWidget* parent, std::function<void()> closed);

// The console's texts in Qt: the status line label, window-modal message boxes that do not
// block (titled with the unit they are about, or the application's name), and the
// "orvanta.trace" logging category (off unless switched on with
// QT_LOGGING_RULES="orvanta.trace.debug=true").
class QtReporter : public Reporter {
public:
    using BoxPresenter =
        std::function<void(const BoxMessage& message, std::function<void()> closed)>;

    QtReporter();

    // The main window registers its status line; texts before that are dropped.
    void registerStatusLine(QLabel* statusLine);
    // Replaces the message box beside the console, for tests that press its button themselves.
    void setBoxPresenter(BoxPresenter presenter) { presentBox_ = std::move(presenter); }
    // The window that owns the message boxes.
    void setBoxParent(QWidget* parent) { boxParent_ = parent; }

    void showStatus(std::string_view text) override;
    void openMessageBox(const BoxMessage& message, std::function<void()> closed) override;
    void trace(std::string_view text) override;

private:
    QPointer<QLabel> statusLine_;
    QPointer<QWidget> boxParent_;
    BoxPresenter presentBox_;
};

}  // namespace orvanta::ui

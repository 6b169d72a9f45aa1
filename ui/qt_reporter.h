#pragma once

#include <QLoggingCategory>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <string>

#include "base/reporter.h"
#include "ui/console_text.h"

class QLabel;
class QMessageBox;
class QWidget;

Q_DECLARE_LOGGING_CATEGORY(lcOrvantaTrace)

namespace orvanta::ui {

// Shows a message box without a nested event loop and without modality: the console goes on
// while the box is open, its stop controls act, and `closed` is told once the operator has
// dismissed it. With a `head` (the strip and the machine-state bar) the box stands below it,
// over the pages, never covering it.
QMessageBox* OpenMessageBox(const BoxMessage& message, QWidget* parent,
                            std::function<void()> closed, const QWidget* head = nullptr);

// The console's texts in Qt: the status line label, message boxes that do not block (titled with
// what they are about, or the application's name; a box replacing the open box of its group),
// standing below the strip and the bar, and the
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
    // The window that owns the message boxes, and the part of it they stand below.
    void setBoxParent(QWidget* parent, QWidget* head = nullptr) {
        boxParent_ = parent;
        boxHead_ = head;
    }

    void showStatus(std::string_view text) override;
    void openMessageBox(const BoxMessage& message, std::function<void()> closed) override;
    void trace(std::string_view text) override;

private:
    QPointer<QLabel> statusLine_;
    QPointer<QWidget> boxParent_;
    QPointer<QWidget> boxHead_;
    BoxPresenter presentBox_;
    // The box of each group still open.
    std::map<std::string, QPointer<QMessageBox>> openGroups_;
};

}  // namespace orvanta::ui

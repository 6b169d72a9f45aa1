#include "ui/qt_reporter.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>

#include "ui/dialog_controls.h"

Q_LOGGING_CATEGORY(lcOrvantaTrace, "orvanta.trace", QtInfoMsg)

namespace orvanta::ui {

namespace {

// Shown without a nested event loop and without modality: the console goes on while the box is
// open, its stop controls act, and the operation that raised it resumes once it is closed.
void OpenBox(const BoxMessage& message, QWidget* parent, std::function<void()> closed) {
    const QMessageBox::Icon icon = message.kind == BoxMessage::Kind::Information
                                       ? QMessageBox::Information
                                       : QMessageBox::Warning;
    const QString title = message.title.empty() ? QApplication::applicationName()
                                                : FromConsoleText(message.title);
    auto* box = new QMessageBox(icon, title, FromConsoleText(message.text), QMessageBox::Ok,
                                parent);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QDialog::finished, box, std::move(closed));
    ShowBesideConsole(box);
}

}  // namespace

QtReporter::QtReporter() {
    presentBox_ = [this](const BoxMessage& message, std::function<void()> closed) {
        OpenBox(message, boxParent_, std::move(closed));
    };
}

void QtReporter::registerStatusLine(QLabel* statusLine) {
    statusLine_ = statusLine;
}

void QtReporter::showStatus(std::string_view text) {
    if (statusLine_) {
        // The status line is one line high: a text ending in a line feed shows its first line.
        const QString shown = FromConsoleText(text);
        SetStateText(statusLine_, shown.left(shown.indexOf(QLatin1Char('\n'))));
    }
}

void QtReporter::openMessageBox(const BoxMessage& message, std::function<void()> closed) {
    presentBox_(message, std::move(closed));
}

void QtReporter::trace(std::string_view text) {
    qCDebug(lcOrvantaTrace).noquote() << FromConsoleText(text);
}

}  // namespace orvanta::ui

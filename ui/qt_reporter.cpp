#include "ui/qt_reporter.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>

#include "ui/dialog_controls.h"

Q_LOGGING_CATEGORY(lcOrvantaTrace, "orvanta.trace", QtInfoMsg)

namespace orvanta::ui {

QtReporter::QtReporter() {
    presentBox_ = [this](const QString& text) {
        QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), text,
                        QMessageBox::Ok, boxParent_);
        box.exec();
    };
}

void QtReporter::registerStatusLine(QLabel* statusLine) {
    statusLine_ = statusLine;
}

void QtReporter::showStatus(std::string_view text) {
    if (statusLine_) {
        // The status line is one line high: a text ending in a line feed shows its first line.
        SetStateText(statusLine_, FromConsoleText(text).section(QLatin1Char('\n'), 0, 0));
    }
}

void QtReporter::showMessageBox(std::string_view text) {
    presentBox_(FromConsoleText(text));
}

void QtReporter::trace(std::string_view text) {
    qCDebug(lcOrvantaTrace).noquote() << FromConsoleText(text);
}

}  // namespace orvanta::ui

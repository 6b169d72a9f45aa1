/*
 * Puts the console's status texts, message boxes and trace lines on screen or in the log through
 * Qt. Each box request passes through presentBox_; the constructor fills it with a presenter that
 * opens a real box and closes the one still open in the same group. A presenter set from outside
 * replaces that group handling as well.
 */
#include "ui/qt_reporter.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>

#include "ui/dialog_controls.h"

Q_LOGGING_CATEGORY(lcOrvantaTrace, "orvanta.trace", QtInfoMsg)

namespace orvanta::ui {

QMessageBox* OpenMessageBox(const BoxMessage& message, QWidget* parent,
                            std::function<void()> closed, const QWidget* head) {
    const QMessageBox::Icon icon = message.kind == BoxMessage::Kind::Information
                                       ? QMessageBox::Information
                                       : QMessageBox::Warning;
    const QString title =
        message.title.empty() ? QApplication::applicationName() : FromConsoleText(message.title);
    auto* box =
        new QMessageBox(icon, title, FromConsoleText(message.text), QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // finished comes for OK, Escape and done() alike, so `closed` also runs when a later box of
    // the group replaces this one.
    QObject::connect(box, &QDialog::finished, box, std::move(closed));
    ShowBoxBesideConsole(box);
    if (head != nullptr) {
        PlaceBelow(box, *head);
    }
    return box;
}

QtReporter::QtReporter() {
    presentBox_ = [this](const BoxMessage& message, std::function<void()> closed) {
        QMessageBox* box = OpenMessageBox(message, boxParent_, std::move(closed), boxHead_);
        if (!message.group.empty()) {
            QPointer<QMessageBox>& open = openGroups_[message.group];
            // A dismissed box deletes itself and its QPointer turns null, so entries need no
            // removal.
            if (open) {
                open->done(QMessageBox::Ok);
            }
            open = box;
        }
    };
}

void QtReporter::registerStatusLine(QLabel* statusLine) {
    statusLine_ = statusLine;
}

void QtReporter::showStatus(std::string_view text) {
    if (statusLine_) {
        // The status line is one line high: a text ending in a line feed shows its first line.
        const QString shown = FromConsoleText(text);
        // Without a line feed indexOf gives -1, and left(-1) keeps the whole text.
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

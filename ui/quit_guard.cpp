/*
 * Asks the operator to confirm before motion is stopped or unsaved cues are dropped. Each public
 * function only composes its texts; OpenStopQuestion builds and shows the box, then returns at
 * once, so the answer arrives later through the callback and the caller must not take the return
 * as consent.
 */
#include "ui/quit_guard.h"

#include <QMessageBox>
#include <QPushButton>

#include "ui/console_text.h"
#include "ui/dialog_controls.h"

namespace orvanta::ui {

namespace {

std::string JoinedWithCommas(const std::vector<std::string>& parts) {
    std::string joined;
    for (const std::string& part : parts) {
        // The separator goes in front of each part but the first: "A" and "B" give "A, B".
        joined += (joined.empty() ? "" : ", ") + part;
    }
    return joined;
}

// A warning whose destructive choice is `stopCaption`; it opens with the keyboard focus on
// Cancel, so Return there leaves everything as it is.
QMessageBox* OpenStopQuestion(QWidget* parent, const char* name, const QString& text,
                              const QString& stopCaption, std::function<void()> stop) {
    auto* question = new QMessageBox(parent);
    question->setObjectName(QLatin1String(name));
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setIcon(QMessageBox::Warning);
    question->setWindowTitle(QStringLiteral("Multi Tarlo Api"));
    question->setText(text);
    QPushButton* confirm = question->addButton(stopCaption, QMessageBox::DestructiveRole);
    // As the only button with the reject role, Cancel is also what Escape and closing the box
    // amount to.
    question->setDefaultButton(question->addButton(QMessageBox::Cancel));
    // With `parent` as the context, `stop` is no longer called once the parent is destroyed. The
    // connection needs a parent that is not null.
    QObject::connect(confirm, &QPushButton::clicked, parent, std::move(stop));
    ShowBoxBesideConsole(question);
    return question;
}

}  // namespace

QMessageBox* OpenQuitQuestion(QWidget* parent, const std::vector<std::string>& inMotion,
                              std::function<void()> stopAndQuit) {
    // The text names the units as they were at the call; an open box does not follow later
    // changes.
    return OpenStopQuestion(parent, "quitQuestion",
                            FromConsoleText("Still in motion: " + JoinedWithCommas(inMotion) +
                                            ".\n\nStop every unit and quit?"),
                            QStringLiteral("Stop and Quit"), std::move(stopAndQuit));
}

QMessageBox* OpenDisconnectQuestion(QWidget* parent, const std::string& question,
                                    std::function<void()> stopAndDisconnect) {
    return OpenStopQuestion(parent, "disconnectQuestion", FromConsoleText(question),
                            QStringLiteral("Stop and disconnect"), std::move(stopAndDisconnect));
}

QMessageBox* OpenUnsavedCuesQuestion(QWidget* parent, const std::string& path,
                                     const QString& discardCaption, std::function<void()> discard) {
    // Completes "The cues have changes ...": an empty path gives "never saved", show.json gives
    // "not saved to "show.json"".
    const std::string where = path.empty() ? "never saved" : "not saved to \"" + path + "\"";
    return OpenStopQuestion(
        parent, "unsavedCuesQuestion",
        FromConsoleText("The cues have changes " + where + ".\n\nLet the changes go?"),
        discardCaption, std::move(discard));
}

}  // namespace orvanta::ui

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
        joined += (joined.empty() ? "" : ", ") + part;
    }
    return joined;
}

}  // namespace

QMessageBox* OpenQuitQuestion(QWidget* parent, const std::vector<std::string>& inMotion,
                              std::function<void()> stopAndQuit) {
    auto* question = new QMessageBox(parent);
    question->setObjectName(QStringLiteral("quitQuestion"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setIcon(QMessageBox::Warning);
    question->setWindowTitle(QStringLiteral("Multi Tarlo Api"));
    question->setText(FromConsoleText("Still in motion: " + JoinedWithCommas(inMotion) +
                                      ".\n\nStop every unit and quit?"));
    QPushButton* stop =
        question->addButton(QStringLiteral("Stop and Quit"), QMessageBox::DestructiveRole);
    // Enter on the question keeps the console running: quitting takes a deliberate choice.
    question->setDefaultButton(question->addButton(QMessageBox::Cancel));
    QObject::connect(stop, &QPushButton::clicked, parent, std::move(stopAndQuit));
    ShowBesideConsole(question);
    return question;
}

}  // namespace orvanta::ui

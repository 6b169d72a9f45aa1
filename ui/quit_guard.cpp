#include "ui/quit_guard.h"

#include <QMessageBox>
#include <QPushButton>

#include "base/text_helpers.h"
#include "ui/console_text.h"

namespace orvanta::ui {

namespace {

// A unit that goes on moving by itself unless it is told to stop.
bool MovesByItself(std::int16_t runState) {
    return runState == run_state::kGoingTo || runState == run_state::kPrerolling ||
           runState == run_state::kRunning;
}

std::string JoinedWithCommas(const std::vector<std::string>& parts) {
    std::string joined;
    for (const std::string& part : parts) {
        joined += (joined.empty() ? "" : ", ") + part;
    }
    return joined;
}

}  // namespace

std::vector<std::string> ThingsInMotion(const ConsoleContext& context,
                                        const ConsoleActivity& activity) {
    std::vector<std::string> inMotion;
    if (activity.stepRunActive) {
        inMotion.emplace_back("the step run");
    }
    if (activity.browseSyncRunning) {
        inMotion.emplace_back("the browse sync");
    }
    if (activity.jogRepeating && activity.jogSpeed != 0.0f) {
        inMotion.push_back(
            FormatBounded("a jog at speed %.2f", static_cast<double>(activity.jogSpeed)));
    }
    for (int unit = 0; unit < kUnitCount; ++unit) {
        const std::int16_t runState = context.unitTable.units[unit].runState;
        if (context.isReachable(unit) && MovesByItself(runState)) {
            inMotion.push_back(
                FormatBounded("Tarlo %d (%s)", unit + 1, RunStateText(runState).c_str()));
        }
    }
    return inMotion;
}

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
    question->open();
    return question;
}

}  // namespace orvanta::ui

/*
 * Fills a fixed-size box with an icon, a version line, a wrapped notice about the stop and an OK
 * button that closes it. The notice text is a named constant, shared through the header so other
 * code can show the same words.
 */
#include "ui/about_dialog.h"

#include "base/version.h"
#include "ui/dialog_controls.h"
#include "ui/focus_ring.h"
#include "ui/program_icon.h"

namespace orvanta::ui {

// The header's extern declaration gives this constant external linkage; a const pointer at
// namespace scope would otherwise be private to its source file.
const char* const kNotAnEmergencyStop =
    "The console's stop is a control stop sent to the units over the network, not an emergency "
    "stop (ISO 13850, IEC 60204-1): a set needs each rig's own hard-wired emergency stop.";

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Multi Tarlo Api"));
    setFont(DialogFont());
    // Built from the font set just above, so the box and its controls scale with that font;
    // setting the font later would leave the sizes behind.
    const DialogUnits units(font());
    setFixedSize(units.toPixels(230, 92));
    DialogBuilder builder(this, units);

    QLabel* icon = builder.label(0, QString(), Du(14, 14, 21, 20), QStringLiteral("Program icon"));
    icon->setPixmap(ProgramIcon().pixmap(32, 32));
    builder.label(0,
                  QStringLiteral("Multi Tarlo Api, Version %1").arg(QLatin1String(kProgramVersion)),
                  Du(42, 14, 174, 8));
    QLabel* notEmergencyStop = builder.label(0, QString::fromLatin1(kNotAnEmergencyStop),
                                             Du(42, 28, 174, 40), QStringLiteral("The stop"));
    // Wrapped within its place, which the builder widened for one line.
    notEmergencyStop->setWordWrap(true);
    notEmergencyStop->setGeometry(units.toPixels(42, 28, 174, 40));
    QPushButton* ok =
        builder.button(1, QStringLiteral("OK"), Du(173, 71, 50, 14), QStringLiteral("OK"));
    // The box's one control: Return closes it.
    ok->setFocus();
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    new FocusRing(this);
}

}  // namespace orvanta::ui

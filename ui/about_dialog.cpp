#include "ui/about_dialog.h"

#include "base/version.h"
#include "ui/dialog_controls.h"
#include "ui/focus_ring.h"
#include "ui/program_icon.h"

namespace orvanta::ui {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Multi Tarlo Api"));
    setFont(DialogFont());
    const DialogUnits units(font());
    setFixedSize(units.toPixels(170, 62));
    DialogBuilder builder(this, units);

    QLabel* icon = builder.label(0, QString(), Du(14, 14, 21, 20), QStringLiteral("Program icon"));
    icon->setPixmap(ProgramIcon().pixmap(32, 32));
    builder.label(0,
                  QStringLiteral("Multi Tarlo Api, Version %1").arg(QLatin1String(kProgramVersion)),
                  Du(42, 14, 114, 8));
    QPushButton* ok =
        builder.button(1, QStringLiteral("OK"), Du(113, 41, 50, 14), QStringLiteral("OK"));
    // The box's one control: Return closes it.
    ok->setFocus();
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    new FocusRing(this);
}

}  // namespace orvanta::ui

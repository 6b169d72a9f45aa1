#pragma once

#include <QDialog>

namespace orvanta::ui {

// What the About box says of the console's stop.
extern const char* const kNotAnEmergencyStop;

// Dialog 100: the program icon, its name and version, what its stop is not, and OK.
class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace orvanta::ui

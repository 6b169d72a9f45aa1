#pragma once

#include <QDialog>

namespace orvanta::ui {

// Dialog 100: the program icon, its name and version, and OK.
class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace orvanta::ui

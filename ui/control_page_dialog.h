#pragma once

#include <QWidget>

#include "pages/control/control_page.h"

class QLineEdit;

namespace orvanta::ui {

class DialogBuilder;

// Dialog 103: five rows of per-unit buttons (Forward Run, Backward Run, Goto, Shoot, Stop) for
// the ten units, the all-unit buttons and the Goto Frame edit.
class CControlPageDlg : public QWidget, public ControlPageView {
public:
    // Initialises `page` with this dialog as its view.
    CControlPageDlg(ControlPage& page, QWidget* parent);

    void setGotoFrameText(std::string_view text) override;

private:
    void buildUnitRows(DialogBuilder& builder);
    void buildPageButtons(DialogBuilder& builder);
    void buildGotoFrameEdit(DialogBuilder& builder);

    ControlPage& page_;
    QLineEdit* gotoFrame_ = nullptr;
};

}  // namespace orvanta::ui

#include "ui/control_page_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "ui/console_text.h"
#include "ui/dialog_controls.h"

namespace orvanta::ui {

namespace {

constexpr int kPageWidth = 381;
constexpr int kPageHeight = 227;
constexpr int kButtonHeight = 14;
constexpr int kGotoFrameEditId = 1101;
constexpr int kGotoFrameButtonId = 1102;

// The operations are plain functions rather than member pointers: GCC's vptr sanitizer
// misreports calls through a member pointer made inside a lambda that captured `this`.
using UnitOperation = void (*)(ControlPage& page, int unit);
using PageOperation = void (*)(ControlPage& page);

// One row of per-unit buttons, each under its unit's column of the strip.
struct UnitRow {
    const char* caption;
    int y;
    std::array<int, kUnitCount> ids;
    UnitOperation operation;
};

constexpr std::array<UnitRow, 5> kUnitRows{{
    {"Forward Run",
     12,
     {1037, 1057, 1058, 1059, 1227, 1228, 1229, 1230, 1231, 1232},
     [](ControlPage& page, int unit) { page.ForwardRunUnit(unit); }},
    {"Backward Run",
     35,
     {1043, 1064, 1066, 1068, 1233, 1234, 1235, 1236, 1237, 1238},
     [](ControlPage& page, int unit) { page.BackwardRunUnit(unit); }},
    {"Goto",
     56,
     {1038, 1039, 1040, 1041, 1239, 1240, 1241, 1242, 1243, 1244},
     [](ControlPage& page, int unit) { page.GotoUnit(unit); }},
    {"Shoot",
     77,
     {1017, 1022, 1028, 1033, 1221, 1222, 1223, 1224, 1225, 1226},
     [](ControlPage& page, int unit) { page.ShootUnit(unit); }},
    {"Stop",
     102,
     {1036, 1025, 1032, 1034, 1245, 1246, 1247, 1248, 1249, 1250},
     [](ControlPage& page, int unit) { page.StopUnit(unit); }},
}};

// A button acting on all units; its caption is also its accessible name.
struct PageButton {
    int id;
    const char* caption;
    int x, y, width;
    PageOperation operation;
};

constexpr std::array<PageButton, 6> kPageButtons{{
    {1060, "Forward Run All", 47, 144, 71, [](ControlPage& page) { page.ForwardRunAll(); }},
    {1062, "Goto All", 155, 144, 71, [](ControlPage& page) { page.GotoAll(); }},
    {1061, "Shoot All", 259, 144, 71, [](ControlPage& page) { page.ShootAll(); }},
    {kGotoFrameButtonId, "Goto Frame", 101, 167, 64,
     [](ControlPage& page) { page.LoadGotoTargetAll(); }},
    {1142, "Repeat Run All", 50, 189, 68, [](ControlPage& page) { page.RepeatRunAll(); }},
    {1100, "Stop All", 148, 189, 86, [](ControlPage& page) { page.AllStop(); }},
}};

}  // namespace

CControlPageDlg::CControlPageDlg(ControlPage& page, QWidget* parent)
    : QWidget(parent), page_(page) {
    // The columns of units 5 to 10 lie beyond the layout's size; the tab gives the page the room.
    SetLayoutMinimumSize(this, QSize(kPageWidth, kPageHeight));
    DialogBuilder builder(this, LayoutUnits(*this));
    buildUnitRows(builder);
    buildPageButtons(builder);
    buildGotoFrameEdit(builder);
    page_.Initialise(*this);
}

void CControlPageDlg::buildUnitRows(DialogBuilder& builder) {
    for (int unit = 0; unit < kUnitCount; ++unit) {
        UnitNumber(builder, unit, Du(PageColumnX(unit) + 1, 2, 50, 9));
    }
    for (const UnitRow& row : kUnitRows) {
        const QString caption = QLatin1String(row.caption);
        for (int unit = 0; unit < kUnitCount; ++unit) {
            QPushButton* button = builder.button(
                row.ids[unit], caption, Du(PageColumnX(unit) + 1, row.y, 50, kButtonHeight),
                UnitControlName(row.caption, unit));
            SetUnitToolTip(button, caption, unit);
            connect(button, &QPushButton::clicked, this,
                    [this, operation = row.operation, unit] { operation(page_, unit); });
        }
    }
}

void CControlPageDlg::buildPageButtons(DialogBuilder& builder) {
    for (const PageButton& pageButton : kPageButtons) {
        const QString caption = QLatin1String(pageButton.caption);
        QPushButton* button = builder.button(
            pageButton.id, caption, Du(pageButton.x, pageButton.y, pageButton.width, kButtonHeight),
            caption);
        connect(button, &QPushButton::clicked, this,
                [this, operation = pageButton.operation] { operation(page_); });
    }
}

void CControlPageDlg::buildGotoFrameEdit(DialogBuilder& builder) {
    // A QLineEdit scrolls its text horizontally, as the layout asks of this edit.
    gotoFrame_ = builder.numberEdit(kGotoFrameEditId, Du(208, 166, 69, kButtonHeight),
                                    QStringLiteral("Goto Frame value"));
    // The keyboard goes from the Goto Frame button to its value, then on along the next row.
    setTabOrder(FindControl<QPushButton>(this, kGotoFrameButtonId), gotoFrame_);
    // textChanged also follows setText, so the page's own "0" is read back like typing.
    connect(gotoFrame_, &QLineEdit::textChanged, this,
            [this](const QString& text) { page_.UpdateGotoFrame(text.toStdString()); });
}

void CControlPageDlg::setGotoFrameText(std::string_view text) {
    gotoFrame_->setText(FromConsoleText(text));
}

}  // namespace orvanta::ui

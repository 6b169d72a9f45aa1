#include "ui/theme.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "tests/support/fake_unit_network.h"
#include "tests/ui/window_harness.h"
#include "ui/unit_strip.h"

namespace orvanta {
namespace {

constexpr double kLeastContrast = 4.5;

struct ThemeRow {
    const char* name;
    ui::Theme theme;
};

void PrintTo(const ThemeRow& row, std::ostream* out) {
    *out << row.name;
}

class ThemeContrastTest : public ::testing::TestWithParam<ThemeRow> {};

// Every text the theme draws, on its own background, live and greyed, meets WCAG AA.
TEST_P(ThemeContrastTest, EveryTextStandsAtLeastFourAndAHalfToOneOnItsBackground) {
    for (const ui::TextPair& pair : ui::TextPairsOf(GetParam().theme)) {
        EXPECT_GE(ui::ContrastRatio(pair.text, pair.background), kLeastContrast)
            << pair.what.toStdString() << ": " << pair.text.name().toStdString() << " on "
            << pair.background.name().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, ThemeContrastTest,
                         ::testing::Values(ThemeRow{"Light", ui::Theme::Light},
                                           ThemeRow{"Dark", ui::Theme::Dark}),
                         [](const auto& row) { return std::string(row.param.name); });

// The ratio itself, against WCAG's own figures.
TEST(ContrastRatio, MatchesTheFiguresOfTheDefinition) {
    EXPECT_NEAR(ui::ContrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(ui::ContrastRatio(Qt::white, Qt::white), 1.0, 1e-9);
    // The greyed caption measured on a light face before it was darkened: short of 4.5.
    EXPECT_NEAR(ui::ContrastRatio(QColor(0x78, 0x78, 0x78), QColor(0xF8, 0xF8, 0xF8)), 4.2, 0.05);
}

// The stage's theme: dark surfaces everywhere, the frame counts included, colour kept for the
// states, and the switch on the window says which theme is on.
TEST(DarkTheme, TheWindowTurnsDarkAndKeepsTheColoursOfTheStates) {
    test_support::FakeUnitNetwork net;
    Settings settings = test_support::WindowHarness::DefaultSettings();
    settings.theme = "dark";
    test_support::WindowHarness harness(net, settings);
    EXPECT_EQ(harness.window->theme(), ui::Theme::Dark);
    EXPECT_TRUE(harness.control<QPushButton>(1421)->isChecked());
    harness.window->unitStrip().setLook(1, UnitLook::Moving);
    for (const QWidget* widget : harness.window->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(harness.window.get()) ||
            widget->accessibleName() == "Status unit 2") {
            continue;
        }
        for (const QPalette::ColorRole role :
             {QPalette::Window, QPalette::Base, QPalette::Button}) {
            EXPECT_LT(widget->palette().color(role).lightness(), 128)
                << widget->accessibleName().toStdString() << " role " << role;
        }
    }
    EXPECT_EQ(harness.control<QPushButton>(1050)->palette().color(QPalette::Button),
              ui::FaceOf(ui::Face::Moving).face);
    harness.control<QPushButton>(1421)->click();
    EXPECT_EQ(harness.window->theme(), ui::Theme::Light);
    EXPECT_EQ(harness.control<QLineEdit>(1053)->palette().color(QPalette::Base), QColor(Qt::white));
}

}  // namespace
}  // namespace orvanta

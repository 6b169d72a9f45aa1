#include "ui/unit_strip.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTime>

#include "tests/support/fake_unit_network.h"
#include "tests/ui/window_harness.h"
#include "ui/api_tab_ctrl.h"

namespace orvanta {
namespace {

// These three tables are indexed by unit from 0, while the texts count from 1: index 2 is "unit
// 3".
constexpr int kConnectButtons[kUnitCount] = {1042, 1044, 1045, 1046, 1150,
                                             1151, 1152, 1153, 1154, 1155};
constexpr int kStatusButtons[kUnitCount] = {1049, 1050, 1052, 1156, 1251,
                                            1252, 1253, 1254, 1255, 1256};
constexpr int kFrameCounts[kUnitCount] = {1053, 1054, 1055, 1056, 1257,
                                          1258, 1259, 1260, 1261, 1262};

// The strip of a console whose units are in-memory fakes and whose clock the test sets.
class UnitStripTest : public ::testing::Test {
protected:
    UnitStripTest() {
        // The lambda reads now_ when it is called, so a later assignment to now_ moves the strip's
        // clock without setting it again.
        harness_.window->unitStrip().setClock([this] { return now_; });
    }

    QPushButton* status(int unit) const {
        return harness_.control<QPushButton>(kStatusButtons[unit]);
    }
    QLineEdit* frame(int unit) const { return harness_.control<QLineEdit>(kFrameCounts[unit]); }
    // The Active group is the normal look. Stale buttons are disabled and drawn from the Disabled
    // group, which has to be asked for by name.
    QColor face(int unit, QPalette::ColorGroup group = QPalette::Active) const {
        return status(unit)->palette().color(group, QPalette::Button);
    }
    // A poll pass, and the event loop's turn after it (where a lost link is told).
    void poll() {
        harness_.window->supervisor().onTimer(kStatusPollTimerId);
        // Advancing by zero runs the work that was put off to the loop's next turn, without
        // letting any time limit pass.
        harness_.clock.advance(std::chrono::milliseconds(0));
    }

    QTime now_{10, 0, 1};
    test_support::FakeUnitNetwork net_;
    test_support::WindowHarness harness_{net_};
};

TEST_F(UnitStripTest, StatusButtonsAreColouredByWhatTheUnitDoesAndSayItInWords) {
    net_.attach(harness_.context, 0, run_state::kHhbFirst);
    net_.attach(harness_.context, 1, run_state::kGotoReady);
    net_.attach(harness_.context, 2, run_state::kRunning);
    net_.attach(harness_.context, 3, run_state::kBrowsing);
    net_.attach(harness_.context, 4, run_state::kHhbFirst);
    net_.attach(harness_.context, 5, run_state::kBrowsing, 10.0f);
    poll();
    net_.unit(4).broken = true;
    net_.unit(5).frame = 11.0f;
    poll();

    const QColor idle = face(0);
    EXPECT_EQ(idle, face(9));  // never polled: the style's own face
    const QSet<QRgb> faces{idle.rgb(), face(1).rgb(), face(2).rgb(), face(4).rgb()};
    EXPECT_EQ(faces.size(), 4) << "idle, ready, moving and fault each look different";
    EXPECT_EQ(face(1), face(3)) << "browse mode with its frame standing still is ready";
    EXPECT_EQ(face(2), face(5)) << "a browsing unit whose frame moves moves";

    EXPECT_EQ(test_support::FirstLine(status(0)->accessibleDescription()), "HHB State, idle");
    EXPECT_EQ(test_support::FirstLine(status(1)->accessibleDescription()), "Goto Ready, ready");
    EXPECT_EQ(test_support::FirstLine(status(2)->accessibleDescription()), "Running, moving");
    EXPECT_EQ(test_support::FirstLine(status(3)->accessibleDescription()), "Browsing, ready");
    EXPECT_EQ(test_support::FirstLine(status(5)->accessibleDescription()), "Browsing, moving");
    EXPECT_EQ(test_support::FirstLine(status(4)->accessibleDescription()),
              "HHB State, fault, Stale 0.0 s: last known at 10:00:01");
    // The caption is readable on every face.
    for (const int unit : {0, 1, 2, 4}) {
        const QColor caption =
            status(unit)->palette().color(QPalette::Active, QPalette::ButtonText);
        EXPECT_GT(std::abs(qGray(caption.rgb()) - qGray(face(unit).rgb())), 100) << unit;
    }
}

TEST_F(UnitStripTest, LostUnitKeepsItsLastTextsGreyedWithTheTimeOfItsLastReport) {
    net_.attach(harness_.context, 2, run_state::kRunning, 173.0f);
    poll();
    now_ = QTime(10, 0, 5);
    net_.unit(2).broken = true;
    poll();

    EXPECT_EQ(harness_.control<QPushButton>(kConnectButtons[2])->text(), "Lost");
    EXPECT_EQ(status(2)->text(), "Running?") << "a lost unit's state is not current";
    EXPECT_EQ(frame(2)->text(), "   173");
    EXPECT_FALSE(status(2)->isEnabled());
    EXPECT_FALSE(frame(2)->isEnabled());
    EXPECT_EQ(test_support::FirstLine(status(2)->toolTip()),
              "Status - unit 3: last known at 10:00:01");
    EXPECT_EQ(frame(2)->toolTip(), "Frame count - unit 3: last known at 10:00:01");
    EXPECT_EQ(test_support::FirstLine(status(2)->accessibleDescription()),
              "Running, fault, Stale 0.0 s: last known at 10:00:01");
    // Still the fault red with its white caption: faded, it read as a paler healthy unit.
    EXPECT_EQ(face(2, QPalette::Disabled), face(2, QPalette::Active));
    EXPECT_EQ(status(2)->palette().color(QPalette::Disabled, QPalette::ButtonText),
              QColor(Qt::white));
    EXPECT_NE(face(2, QPalette::Disabled), face(0, QPalette::Disabled));

    // Reopened, the unit reports again and is live.
    net_.unit(2).broken = false;
    net_.attach(harness_.context, 2, run_state::kShootReady, 12.0f);
    now_ = QTime(10, 0, 9);
    poll();
    EXPECT_TRUE(status(2)->isEnabled());
    EXPECT_TRUE(frame(2)->isEnabled());
    EXPECT_EQ(frame(2)->text(), "    12");
    EXPECT_EQ(test_support::FirstLine(status(2)->toolTip()), "Status - unit 3");
    EXPECT_EQ(test_support::FirstLine(status(2)->accessibleDescription()), "Shoot Ready, ready");
}

TEST_F(UnitStripTest, DisconnectedUnitIsStaleUntilItReportsAgain) {
    net_.attach(harness_.context, 6, run_state::kBrowsing, 77.0f);
    poll();
    now_ = QTime(23, 59, 58);
    harness_.control<QPushButton>(kConnectButtons[6])->click();
    EXPECT_FALSE(status(6)->isEnabled());
    EXPECT_FALSE(frame(6)->isEnabled());
    EXPECT_EQ(status(6)->text(), "Browsing?");
    EXPECT_EQ(frame(6)->text(), "    77");
    EXPECT_TRUE(frame(6)->toolTip().endsWith("last known at 10:00:01"));

    // A unit disconnected before it ever reported says so.
    harness_.control<QPushButton>(kConnectButtons[7])->click();
    EXPECT_EQ(test_support::FirstLine(status(7)->toolTip()), "Status - unit 8: not reported yet");
}

constexpr int kFirstInTakeBox = 1401;
constexpr int kFirstNameLabel = 1411;

// Names from the settings stand beside the units' numbers, cut to the column with the whole name
// in the hover text and the accessible name; the column keeps its width.
TEST(UnitStripNames, ANameFitsItsColumnAndIsWholeInItsHoverText) {
    test_support::FakeUnitNetwork net;
    Settings settings = test_support::WindowHarness::DefaultSettings();
    settings.labels[2] = "Crane A";
    settings.labels[6] = "Jib on the far left rostrum";
    test_support::WindowHarness harness(net, settings);
    const QLabel* crane = harness.control<QLabel>(kFirstNameLabel + 2);
    const QLabel* jib = harness.control<QLabel>(kFirstNameLabel + 6);
    EXPECT_EQ(crane->text(), "Crane A");
    EXPECT_EQ(crane->toolTip(), "Crane A - unit 3");
    EXPECT_EQ(crane->accessibleName(), "Crane A - unit 3");
    EXPECT_TRUE(jib->text().endsWith(QChar(0x2026))) << jib->text().toStdString();
    EXPECT_LE(jib->fontMetrics().horizontalAdvance(jib->text()), jib->width());
    EXPECT_EQ(jib->toolTip(), "Jib on the far left rostrum - unit 7");
    EXPECT_EQ(harness.control<QLabel>(kFirstNameLabel)->text(), "");
    EXPECT_EQ(harness.control<QLabel>(kFirstNameLabel + 7)->geometry().left(),
              jib->geometry().left() + harness.control<QLabel>(kFirstNameLabel + 1)->x() -
                  harness.control<QLabel>(kFirstNameLabel)->x())
        << "the columns keep their pitch";
}

// The switch is a check box of the column, on for every unit unless the settings say otherwise;
// a click takes the unit out of the take, hatches its column and says so to a screen reader.
TEST_F(UnitStripTest, TheInTakeSwitchTakesItsUnitOutAndTheColumnShowsIt) {
    QCheckBox* box = harness_.control<QCheckBox>(kFirstInTakeBox + 8);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(box->accessibleName(), "In take - unit 9");
    EXPECT_EQ(box->text(), "In take");
    EXPECT_NE(box->focusPolicy() & Qt::TabFocus, 0);

    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(harness_.context.unitTable.units[8].inTake);
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(status(8)->accessibleDescription().contains("out of the take"));
    EXPECT_EQ(harness_.context.log.entries().back().text, "Tarlo 9 out of the take");
    EXPECT_NE(status(8)->palette().color(QPalette::Active, QPalette::Button),
              QColor(0xC6, 0x28, 0x28))
        << "out of the take is no fault";

    // Space stops every unit, as everywhere in the console; Return throws the focused switch.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(harness_.context.unitTable.units[8].inTake);
    EXPECT_EQ(harness_.context.log.entries().back().text, "Tarlo 9 in the take");
}

TEST_F(UnitStripTest, FrameCountsAreRightAlignedSoDigitsStayInPlace) {
    for (int unit = 0; unit < kUnitCount; ++unit) {
        EXPECT_TRUE(frame(unit)->alignment() & Qt::AlignRight) << unit;
    }
}

TEST_F(UnitStripTest, EveryPerUnitControlOnEveryPageNamesItsUnitInItsHoverText) {
    for (int tab = 0; tab < harness_.window->tabs()->count(); ++tab) {
        harness_.window->tabs()->setCurrentIndex(tab);
    }
    const QRegularExpression perUnit(QStringLiteral(" unit (\\d+)$"));
    int checked = 0;
    for (const QWidget* control : harness_.window->findChildren<QWidget*>()) {
        const QRegularExpressionMatch match = perUnit.match(control->accessibleName());
        if (match.hasMatch()) {
            EXPECT_TRUE(control->toolTip().contains(" - unit " + match.captured(1)))
                << control->accessibleName().toStdString() << ": "
                << control->toolTip().toStdString();
            ++checked;
        }
    }
    // Strip (with its names, state ages and In take switches), Connection, Control, Step, Browse,
    // each with its unit numbers but Connection, and Cues (target, frame now, at the target).
    EXPECT_EQ(checked, 60 + 20 + 70 + 60 + 20 + 50 + 30);
    EXPECT_EQ(harness_.control<QPushButton>(kConnectButtons[2])->toolTip(),
              "Connect - unit 3: a click disconnects the unit, asking first while it moves");
}

TEST_F(UnitStripTest, TextsFromUnitsAreShownAsTheyAreNeverAsMarkup) {
    harness_.reporter.showStatus("<b>rig</b> 3");
    auto* statusLine = harness_.control<QLabel>(1047);
    EXPECT_EQ(statusLine->text(), "<b>rig</b> 3");
    // Drawn as markup, the text would be only as wide as "rig 3".
    EXPECT_GE(statusLine->sizeHint().width(),
              statusLine->fontMetrics().horizontalAdvance(QStringLiteral("<b>rig</b> 3")));
    for (const QLabel* label : harness_.window->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            // A QLabel starts out guessing whether its text is markup, so a label has to be set to
            // plain text explicitly. Labels that are empty at this point are passed over.
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        }
    }
}

}  // namespace
}  // namespace orvanta

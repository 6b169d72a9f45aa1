/*
 * Checks that the switch keeps its checked state, text and drawn colour in step, and that its
 * callback hears of clicks but not of the initial state.
 */
#include "ui/remote_motion_switch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <vector>

namespace orvanta {
namespace {

using ::testing::ElementsAre;

// The colour in the middle of the switch as drawn, away from its text.
QColor DrawnColour(QWidget& widget) {
    // grab() renders the widget into a pixmap, so it need not be shown on screen first.
    const QImage image = widget.grab().toImage();
    return image.pixelColor(4, image.height() / 2);
}

TEST(RemoteMotionSwitch, EachClickFlipsItTellsTheFlipAndShowsArmedInRed) {
    std::vector<bool> told;
    ui::RemoteMotionSwitch armSwitch(false, [&](bool armed) { told.push_back(armed); });
    // No layout sizes the switch here, so it takes its own hint before being drawn.
    armSwitch.resize(armSwitch.sizeHint());
    EXPECT_EQ(armSwitch.text(), "Remote motion: off");
    // Red may exceed green by less than 40 when off but must exceed it by more than 80 when armed,
    // so the two faces cannot pass for each other.
    EXPECT_LT(DrawnColour(armSwitch).red() - DrawnColour(armSwitch).green(), 40);

    QTest::mouseClick(&armSwitch, Qt::LeftButton);
    EXPECT_TRUE(armSwitch.isChecked());
    EXPECT_EQ(armSwitch.text(), "Remote motion: ARMED");
    const QColor armed = DrawnColour(armSwitch);
    EXPECT_GT(armed.red(), 150);
    EXPECT_GT(armed.red() - armed.green(), 80);

    QTest::mouseClick(&armSwitch, Qt::LeftButton);
    EXPECT_EQ(armSwitch.text(), "Remote motion: off");
    EXPECT_THAT(told, ElementsAre(true, false));
}

TEST(RemoteMotionSwitch, StartsArmedWhenTheSettingsSaySoWithoutTellingAFlip) {
    std::vector<bool> told;
    const ui::RemoteMotionSwitch armSwitch(true, [&](bool armed) { told.push_back(armed); });
    EXPECT_TRUE(armSwitch.isChecked());
    EXPECT_EQ(armSwitch.text(), "Remote motion: ARMED");
    EXPECT_EQ(armSwitch.accessibleName(), "Remote motion");
    EXPECT_TRUE(told.empty());
}

}  // namespace
}  // namespace orvanta

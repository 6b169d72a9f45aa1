#include "ui/newest_lines.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

namespace orvanta {
namespace {

using Order = ui::NewestLines::Order;

// A label of `room` lines laid out `width` pixels wide.
struct Lines {
    Lines(int room, int width) : label(QFont(), "Messages", room) {
        label.resize(width, label.height());
        // A hidden label hears of its width only once shown.
        label.show();
    }
    QStringList shown() const { return label.text().split(QLatin1Char('\n')); }
    ui::NewestLines label;
};

const QString kLong = QStringLiteral(
    "18:19:13 Forward Run All refused by Tarlo 1, Tarlo 2, Tarlo 3, Tarlo 4, Tarlo 5, Tarlo 6, "
    "Tarlo 7, Tarlo 8, Tarlo 9, Tarlo 10: not ready");

TEST(NewestLines, TheNewestThatFitShownFirst) {
    Lines lines(3, 2000);
    lines.label.showTexts({"d", "c", "b", "a"}, Order::NewestFirst);
    EXPECT_EQ(lines.shown(), QStringList({"d", "c", "b"}));
    EXPECT_EQ(lines.label.toolTip(), "d\nc\nb\na");
}

TEST(NewestLines, MessagesReadOldestFirstWithoutACount) {
    Lines lines(2, 2000);
    lines.label.showTexts({"c", "b", "a"}, Order::OldestFirst);
    EXPECT_EQ(lines.shown(), QStringList({"b", "c"}));
    EXPECT_EQ(lines.label.toolTip(), "a\nb\nc");
}

// A text longer than the label is wide wraps over the lines it needs and is shown whole, taking
// the room of the older texts; it comes back when the label is wide enough again.
TEST(NewestLines, LongTextWrapsWholeAndPushesOlderOnesOut) {
    const int width = QFontMetrics(QFont()).horizontalAdvance(kLong) / 2 + 40;
    Lines lines(3, width);
    lines.label.showTexts({kLong, "older", "oldest"}, Order::NewestFirst);
    EXPECT_EQ(lines.shown(), QStringList({kLong, "older"}));
    EXPECT_TRUE(lines.label.wordWrap());

    lines.label.resize(width * 3, lines.label.height());
    EXPECT_EQ(lines.shown(), QStringList({kLong, "older", "oldest"}));
}

TEST(NewestLines, NewestIsShownEvenWhenItAloneNeedsMoreThanTheRoom) {
    Lines lines(1, 80);
    lines.label.showTexts({kLong, "older"}, Order::NewestFirst);
    EXPECT_EQ(lines.shown().first(), kLong);
}

}  // namespace
}  // namespace orvanta

#include "ui/drawn_faces.h"

#include <gtest/gtest.h>

#include <QPixmap>
#include <QPixmapCache>

namespace orvanta {
namespace {

constexpr int kTicks = ui::DrawnFaces::kPollTicksBetweenFlushes;

bool Cached(const QString& key) {
    QPixmap found;
    return QPixmapCache::find(key, &found);
}

// A face drawn after a flush stays for the ticks up to the next one, and goes with it, round
// after round.
TEST(DrawnFacesTest, TheFacesCacheIsEmptiedAtEveryTwentiethPollTick) {
    QPixmapCache::clear();
    ui::DrawnFaces faces;
    QPixmap face(8, 8);
    face.fill(Qt::red);
    for (int round = 1; round <= 2; ++round) {
        ASSERT_TRUE(QPixmapCache::insert(QStringLiteral("face"), face));
        for (int tick = 1; tick < kTicks; ++tick) {
            faces.pollTicked();
        }
        EXPECT_TRUE(Cached(QStringLiteral("face"))) << "round " << round;
        faces.pollTicked();
        EXPECT_FALSE(Cached(QStringLiteral("face"))) << "round " << round;
    }
}

}  // namespace
}  // namespace orvanta

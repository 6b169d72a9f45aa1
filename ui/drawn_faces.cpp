/*
 * Counts poll ticks and empties the application's whole pixmap cache at every twentieth.
 */
#include "ui/drawn_faces.h"

#include <QPixmapCache>

namespace orvanta::ui {

void DrawnFaces::pollTicked() {
    if (++ticksSinceFlush_ < kPollTicksBetweenFlushes) {
        return;
    }
    ticksSinceFlush_ = 0;
    QPixmapCache::clear();
}

}  // namespace orvanta::ui

#pragma once

namespace orvanta::ui {

// The faces the style draws for buttons and frames, which the toolkit keeps in its pixmap cache
// (QPixmapCache, 10 MB) under keys that name the palette: every change of a control's colours
// (a unit's status, an alarm) draws and keeps fresh faces. Once the cache is full it drops the
// oldest, and Qt 6.4 keeps the key of every face it drops, about 270 bytes each, so a console
// whose units keep changing grows without end. Emptied every kPollTicksBetweenFlushes ticks of
// the status poll (10 s), the cache holds what those ticks drew, far below its limit, and
// never drops a face.
class DrawnFaces {
public:
    static constexpr int kPollTicksBetweenFlushes = 20;

    void pollTicked();

private:
    int ticksSinceFlush_ = 0;
};

}  // namespace orvanta::ui

#include "bench/first_paint_probe.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "bench/child_report.h"

namespace orvanta::bench {

namespace {

// Watches the window's paint events and removes itself after the first.
class FirstPaintProbe final : public QObject {
public:
    FirstPaintProbe(QWidget& window, std::function<void()> afterShown)
        : QObject(&window), afterShown_(std::move(afterShown)) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Queued, so the moment taken is after the paint has finished.
            QTimer::singleShot(0, this, [this] { report(); });
        }
        return false;
    }

private:
    void report() {
        std::printf("%s %lld\n", child_report::kShown,
                    static_cast<long long>(child_report::MonotonicNanoseconds()));
        std::fflush(stdout);
        afterShown_();
        deleteLater();
    }

    std::function<void()> afterShown_;
};

}  // namespace

void ReportFirstPaint(QWidget& window, std::function<void()> afterShown) {
    new FirstPaintProbe(window, std::move(afterShown));
}

}  // namespace orvanta::bench

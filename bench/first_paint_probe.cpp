#include "bench/first_paint_probe.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "bench/child_report.h"

namespace orvanta::bench {

namespace {

// Watches the paint events of the window and everything in it (a window its controls cover
// whole is never painted itself) and removes itself after the first.
class FirstPaintProbe final : public QObject {
public:
    FirstPaintProbe(QWidget& window, std::function<void()> afterShown)
        : QObject(&window), window_(window), afterShown_(std::move(afterShown)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto* widget = qobject_cast<const QWidget*>(watched);
        if (event->type() == QEvent::Paint && widget != nullptr && widget->window() == &window_) {
            qApp->removeEventFilter(this);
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

    QWidget& window_;
    std::function<void()> afterShown_;
};

}  // namespace

void ReportFirstPaint(QWidget& window, std::function<void()> afterShown) {
    new FirstPaintProbe(window, std::move(afterShown));
}

}  // namespace orvanta::bench

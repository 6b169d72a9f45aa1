#pragma once

#include <functional>

class QWidget;

namespace orvanta::bench {

// Prints the child_report::kShown line once `window` has been painted for the first time,
// then calls `afterShown`.
void ReportFirstPaint(QWidget& window, std::function<void()> afterShown);

}  // namespace orvanta::bench

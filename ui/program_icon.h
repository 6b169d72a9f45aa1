#pragma once

#include <QIcon>

namespace orvanta::ui {

// The console's icon: a camera on a rig arm, drawn at the sizes window managers ask for.
QIcon ProgramIcon();

}  // namespace orvanta::ui

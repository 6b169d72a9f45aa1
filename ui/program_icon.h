#pragma once

#include <QIcon>
#include <array>

namespace orvanta::ui {

// The sizes, in pixels, at which the icon's images are drawn.
inline constexpr std::array<int, 6> kProgramIconSizes = {16, 32, 48, 64, 128, 256};

// The console's icon: a camera on a rig arm, from the image files the desktop installs too
// (packaging/icons), at the sizes window managers ask for.
QIcon ProgramIcon();

}  // namespace orvanta::ui

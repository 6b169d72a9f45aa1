#include "ui/program_icon.h"

#include <gtest/gtest.h>

#include <QImage>

namespace orvanta {
namespace {

// The icon comes from the image files compiled into the ui library; a resource the linker left
// out would give an empty icon.
TEST(ProgramIcon, HasAnImageAtEverySize) {
    const QIcon icon = ui::ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    for (int size : ui::kProgramIconSizes) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
        const QImage image = icon.pixmap(size, size).toImage();
        EXPECT_EQ(image.size(), QSize(size, size));
        // A point inside the camera body: orange.
        EXPECT_EQ(image.pixelColor(size * 14 / 32, size * 6 / 32), QColor(0xe0, 0x7a, 0x1f));
    }
}

}  // namespace
}  // namespace orvanta

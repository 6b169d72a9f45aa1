#include "ui/program_icon.h"

#include <QString>

// Registers the icon images of the resource file. The resource is compiled into the static ui
// library, whose unreferenced parts the linker leaves out; this call references it. The macro
// works only outside a namespace.
static void RegisterProgramIconImages() {
    Q_INIT_RESOURCE(program_icon);
}

namespace orvanta::ui {

QIcon ProgramIcon() {
    RegisterProgramIconImages();
    QIcon icon;
    for (int size : kProgramIconSizes) {
        icon.addFile(QStringLiteral(":/icons/orvanta-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace orvanta::ui

/*
 * Keeps the window's geometry, as the opaque bytes Qt's saveGeometry returns, under one key of an
 * INI file, which save writes and restore reads back.
 */
#include "ui/window_place.h"

#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

namespace orvanta::ui {

namespace {

constexpr const char* kGeometryKey = "geometry";

}  // namespace

WindowPlace::WindowPlace(QString path) : path_(std::move(path)) {}

QString WindowPlace::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/orvanta/window.ini");
}

void WindowPlace::restore(QWidget& window) const {
    const QSettings file(path_, QSettings::IniFormat);
    const QByteArray geometry = file.value(QLatin1String(kGeometryKey)).toByteArray();
    // With no file or key yet, the value reads as an empty array and the window is left alone.
    if (!geometry.isEmpty()) {
        window.restoreGeometry(geometry);
    }
}

void WindowPlace::save(const QWidget& window) const {
    QSettings file(path_, QSettings::IniFormat);
    file.setValue(QLatin1String(kGeometryKey), window.saveGeometry());
}

}  // namespace orvanta::ui

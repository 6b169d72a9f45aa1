#pragma once

#include <QString>

class QWidget;

namespace orvanta::ui {

// Where the main window stood and how large it was (full screen or maximised included), kept
// between runs in a file of its own beside the user's other settings, apart from the settings
// file the operator edits.
class WindowPlace {
public:
    explicit WindowPlace(QString path = defaultPath());

    // $XDG_CONFIG_HOME/orvanta/window.ini (~/.config/orvanta/window.ini).
    static QString defaultPath();

    // Puts the window where it stood last; a window never placed before keeps its place.
    void restore(QWidget& window) const;
    void save(const QWidget& window) const;

private:
    QString path_;
};

}  // namespace orvanta::ui

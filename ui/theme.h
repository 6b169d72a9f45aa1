#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <vector>

namespace orvanta::ui {

// The console's two looks: Light for the office, Dark for the stage (dark grey surfaces, no
// white areas, light text). Both keep colour for what is abnormal or moving alone: amber for
// motion, blue for ready, red for faults, alarms and the stop button.
enum class Theme { Light, Dark };

// The colours a theme gives what the toolkit's palette does not name.
struct ThemeColours {
    QPalette palette;
    // A stop a unit owes, as text on the window's colour.
    QColor stopOwedText;
    // The lines over the column of a unit out of the take.
    QColor outOfTakeHatch;
    // The focus ring around the control that has the keyboard: at least 3:1 against the window.
    QColor focusRing;
};

const ThemeColours& ColoursOf(Theme theme);

// The theme whose palette `palette` is (Dark for a dark window colour).
Theme ThemeOf(const QPalette& palette);

// The faces the strip and the bar colour, the same in every theme, each with its caption: blue,
// amber and red stay apart for the common colour-vision deficiencies.
enum class Face { Ready, Moving, Fault, StopButton, Alarm, AlarmAcknowledged };
struct StateFace {
    const char* what;
    QColor face;
    QColor caption;
};
const StateFace& FaceOf(Face face);

// The face of a unit no longer live: faded to 40 % of its colour on the window's, its caption
// the greyed text or the face's own, whichever reads better on it.
StateFace StaleFaceOf(const StateFace& face, const QPalette& palette);

// A text colour on a background colour, as the theme draws it, for the contrast check.
struct TextPair {
    QString what;
    QColor text;
    QColor background;
};
// Every text on its own background that the theme draws: the palette's roles, live and
// greyed, the faces, the owed stop.
std::vector<TextPair> TextPairsOf(Theme theme);

// The contrast ratio of two colours, as WCAG 2 defines it: 1 to 21.
double ContrastRatio(const QColor& a, const QColor& b);

// Puts the theme's palette on the whole application, its hover texts included.
void ApplyTheme(Theme theme);

}  // namespace orvanta::ui

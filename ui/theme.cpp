/*
 * Builds the light and dark colour sets, hands them out by theme and puts the chosen palette on
 * the application. A second part measures legibility: ContrastRatio compares two colours by
 * luminance, and StaleFaceOf uses it to decide how far a state's face may fade into the window
 * colour. TextPairsOf gathers the resulting text and background pairs from the same palettes and
 * faces, so a check of that list sees the colours the other functions return. The colour sets and
 * faces are built on first use and shared by reference afterwards.
 */
#include "ui/theme.h"

#include <QApplication>
#include <QToolTip>
#include <algorithm>
#include <array>
#include <cmath>

namespace orvanta::ui {

namespace {

// What a palette's group draws: its surfaces and the texts on them.
struct Surfaces {
    QColor window, windowText, base, alternateBase, text, button, buttonText, disabledText,
        highlight, highlightedText, toolTipBase, toolTipText, light, mid, dark, shadow;
};

// Fills the three colour groups one by one, so no role listed here is left to a default. Disabled
// differs from the others only in WindowText, Text and ButtonText: in the dark theme these go from
// 0xE6 grey to 0xB4 grey.
QPalette PaletteFrom(const Surfaces& s) {
    QPalette palette;
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, s.window);
        palette.setColor(group, QPalette::WindowText, disabled ? s.disabledText : s.windowText);
        palette.setColor(group, QPalette::Base, s.base);
        palette.setColor(group, QPalette::AlternateBase, s.alternateBase);
        palette.setColor(group, QPalette::Text, disabled ? s.disabledText : s.text);
        palette.setColor(group, QPalette::Button, s.button);
        palette.setColor(group, QPalette::ButtonText, disabled ? s.disabledText : s.buttonText);
        palette.setColor(group, QPalette::BrightText, s.highlightedText);
        palette.setColor(group, QPalette::Highlight, s.highlight);
        palette.setColor(group, QPalette::HighlightedText, s.highlightedText);
        palette.setColor(group, QPalette::ToolTipBase, s.toolTipBase);
        palette.setColor(group, QPalette::ToolTipText, s.toolTipText);
        // Placeholders take the greyed text colour even in a live box.
        palette.setColor(group, QPalette::PlaceholderText, s.disabledText);
        palette.setColor(group, QPalette::Light, s.light);
        palette.setColor(group, QPalette::Midlight, s.light);
        palette.setColor(group, QPalette::Mid, s.mid);
        palette.setColor(group, QPalette::Dark, s.dark);
        palette.setColor(group, QPalette::Shadow, s.shadow);
    }
    return palette;
}

// The three colours after the palette are matched to ThemeColours by position: owed stop, hatch,
// focus ring. All are QColor, so swapping two would still compile. The hatch's fourth number is
// its alpha, which lets the column show through.
ThemeColours LightColours() {
    return {PaletteFrom({.window = QColor(0xEF, 0xEF, 0xEF),
                         .windowText = Qt::black,
                         .base = Qt::white,
                         .alternateBase = QColor(0xF5, 0xF5, 0xF5),
                         .text = Qt::black,
                         .button = QColor(0xEF, 0xEF, 0xEF),
                         .buttonText = Qt::black,
                         // Greyed, yet 5.6:1 on the window and 6.4:1 on white.
                         .disabledText = QColor(0x5E, 0x5E, 0x5E),
                         .highlight = QColor(0x0A, 0x4A, 0x94),
                         .highlightedText = Qt::white,
                         .toolTipBase = QColor(0xFF, 0xFF, 0xDC),
                         .toolTipText = Qt::black,
                         .light = Qt::white,
                         .mid = QColor(0xB8, 0xB8, 0xB8),
                         .dark = QColor(0x9F, 0x9F, 0x9F),
                         .shadow = QColor(0x76, 0x76, 0x76)}),
            QColor(0xC6, 0x28, 0x28), QColor(0x50, 0x50, 0x50, 0x90), QColor(0x0A, 0x4A, 0x94)};
}

// Same field order as LightColours. The owed-stop text and the focus ring are lighter here than
// there, because they must stand out from a dark window.
ThemeColours DarkColours() {
    return {PaletteFrom({.window = QColor(0x2B, 0x2B, 0x2B),
                         .windowText = QColor(0xE6, 0xE6, 0xE6),
                         .base = QColor(0x1E, 0x1E, 0x1E),
                         .alternateBase = QColor(0x26, 0x26, 0x26),
                         .text = QColor(0xE6, 0xE6, 0xE6),
                         .button = QColor(0x3C, 0x3C, 0x3C),
                         .buttonText = QColor(0xE6, 0xE6, 0xE6),
                         .disabledText = QColor(0xB4, 0xB4, 0xB4),
                         .highlight = QColor(0x2F, 0x6D, 0xB5),
                         .highlightedText = Qt::white,
                         .toolTipBase = QColor(0x3C, 0x3C, 0x3C),
                         .toolTipText = QColor(0xE6, 0xE6, 0xE6),
                         .light = QColor(0x5A, 0x5A, 0x5A),
                         .mid = QColor(0x48, 0x48, 0x48),
                         .dark = QColor(0x1A, 0x1A, 0x1A),
                         .shadow = QColor(0x10, 0x10, 0x10)}),
            QColor(0xFF, 0x8A, 0x80), QColor(0xB0, 0xB0, 0xB0, 0x90), QColor(0x6C, 0xB4, 0xFF)};
}

// The least ratio StaleFaceOf accepts between a caption and its faded face; WCAG asks the same of
// normal-sized text at level AA.
constexpr double kLeastContrast = 4.5;

// Turns an sRGB channel from 0 to 255 into linear light from 0 to 1. Channels up to 10 (10 / 255 =
// 0.039) take the straight segment, 11 and above the power curve.
double Linear(int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1. Alpha is ignored: a translucent
// colour is measured as if it were solid.
double Luminance(const QColor& colour) {
    return 0.2126 * Linear(colour.red()) + 0.7152 * Linear(colour.green()) +
           0.0722 * Linear(colour.blue());
}

}  // namespace

// Each set is built once and lives until the program ends, so callers may keep the reference.
const ThemeColours& ColoursOf(Theme theme) {
    static const ThemeColours light = LightColours();
    static const ThemeColours dark = DarkColours();
    return theme == Theme::Dark ? dark : light;
}

// Tells the themes apart by the window colour alone: 0xEF has lightness 239 and gives Light, 0x2B
// has 43 and gives Dark. A new window colour must stay on its theme's side of 128, or widgets that
// look up their colours this way get the other theme's.
Theme ThemeOf(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128 ? Theme::Dark : Theme::Light;
}

const StateFace& FaceOf(Face face) {
    // Indexed by Face.
    static const std::array<StateFace, 6> faces{{
        {"ready", QColor(0xA7, 0xC7, 0xE7), Qt::black},
        {"moving", QColor(0xFF, 0xC8, 0x57), Qt::black},
        {"fault", QColor(0xC6, 0x28, 0x28), Qt::white},
        {"stop button", QColor(0xC6, 0x28, 0x28), Qt::white},
        {"alarm", QColor(0xB7, 0x1C, 0x1C), Qt::white},
        {"alarm acknowledged", QColor(0xF4, 0xC7, 0xC3), Qt::black},
    }};
    // The rows must follow the order of the enum, since only the position links them. A value
    // beyond the table makes at() throw instead of reading past the end.
    return faces.at(static_cast<std::size_t>(face));
}

namespace {

// Faded by `kept` of the face's colour on the window's, with the better of its two captions.
StateFace Faded(const StateFace& face, const QPalette& palette, double kept) {
    const QColor window = palette.color(QPalette::Window);
    // Weighted mean of one channel, with the fraction cut off. For the ready face's red on the
    // light window at 0.4: 167 * 0.4 + 239 * 0.6 = 210.2, so 210.
    const auto mix = [kept](int a, int b) { return static_cast<int>(a * kept + b * (1 - kept)); };
    const QColor faded(mix(face.face.red(), window.red()), mix(face.face.green(), window.green()),
                       mix(face.face.blue(), window.blue()));
    // The Disabled group is named on purpose: StripPalette has already overwritten ButtonText in
    // the Active and Inactive groups with the face's own caption when it passes its palette here.
    const QColor greyed = palette.color(QPalette::Disabled, QPalette::ButtonText);
    // On a tie the greyed text wins.
    const QColor caption =
        ContrastRatio(greyed, faded) >= ContrastRatio(face.caption, faded) ? greyed : face.caption;
    return {face.what, faded, caption};
}

}  // namespace

StateFace StaleFaceOf(const StateFace& face, const QPalette& palette) {
    // As faded as the caption stays legible on it: 40 % of the colour on a light window, more on
    // a dark one.
    for (const double kept : {0.4, 0.5, 0.6, 0.7, 0.8}) {
        // Steps from most to least faded and stops at the first legible one. The ready face on the
        // dark window gets a black caption at about 3.7:1 with 0.4, which is too little, and about
        // 4.7:1 with 0.5, which is returned.
        const StateFace stale = Faded(face, palette, kept);
        if (ContrastRatio(stale.caption, stale.face) >= kLeastContrast) {
            return stale;
        }
    }
    // No step was legible, so the face is returned unfaded, with its own caption.
    return face;
}

// Returns 22 pairs: five palette pairs each for live and greyed, three more palette pairs, the
// owed stop, six faces and two faded faces. A new text and background combination has to be added
// here by hand to be listed.
std::vector<TextPair> TextPairsOf(Theme theme) {
    const ThemeColours& colours = ColoursOf(theme);
    const QPalette& palette = colours.palette;
    std::vector<TextPair> pairs;
    const auto add = [&](const char* what, QPalette::ColorGroup group, QPalette::ColorRole text,
                         QPalette::ColorRole background) {
        pairs.push_back(
            {QLatin1String(what), palette.color(group, text), palette.color(group, background)});
    };
    for (const auto& [group, state] :
         {std::pair{QPalette::Active, "live"}, std::pair{QPalette::Disabled, "greyed"}}) {
        const QString suffix = QStringLiteral(" (%1)").arg(QLatin1String(state));
        // Marks where this round's pairs begin, so the suffix goes on those alone: the live round
        // covers pairs 0 to 4, the greyed one 5 to 9.
        const std::size_t first = pairs.size();
        add("window text on the window", group, QPalette::WindowText, QPalette::Window);
        add("text in a box", group, QPalette::Text, QPalette::Base);
        add("button caption on its face", group, QPalette::ButtonText, QPalette::Button);
        // The style draws a face a little lighter than its colour at the top.
        pairs.push_back({QStringLiteral("button caption on its lit face"),
                         palette.color(group, QPalette::ButtonText),
                         palette.color(group, QPalette::Button).lighter(112)});
        add("button caption on the window", group, QPalette::ButtonText, QPalette::Window);
        for (std::size_t pair = first; pair < pairs.size(); ++pair) {
            pairs[pair].what += suffix;
        }
    }
    add("selected text", QPalette::Active, QPalette::HighlightedText, QPalette::Highlight);
    add("hover text", QPalette::Active, QPalette::ToolTipText, QPalette::ToolTipBase);
    add("placeholder in a box", QPalette::Active, QPalette::PlaceholderText, QPalette::Base);
    pairs.push_back({QStringLiteral("stop owed on the window"), colours.stopOwedText,
                     palette.color(QPalette::Window)});
    for (const Face kind : {Face::Ready, Face::Moving, Face::Fault, Face::StopButton, Face::Alarm,
                            Face::AlarmAcknowledged}) {
        const StateFace& face = FaceOf(kind);
        pairs.push_back({QLatin1String(face.what), face.caption, face.face});
    }
    // A fault stays solid when no longer live; ready and moving faces fade.
    for (const Face kind : {Face::Ready, Face::Moving}) {
        // Faded against this theme's palette, so these two pairs differ between themes while the
        // six solid faces above do not.
        const StateFace stale = StaleFaceOf(FaceOf(kind), palette);
        pairs.push_back({QStringLiteral("%1, no longer live").arg(QLatin1String(stale.what)),
                         stale.caption, stale.face});
    }
    return pairs;
}

// The order of the arguments does not matter. The 0.05 on both sides keeps the division defined
// for black: white on black gives 1.05 / 0.05 = 21, and equal colours give 1.
double ContrastRatio(const QColor& a, const QColor& b) {
    const double lighter = std::max(Luminance(a), Luminance(b));
    const double darker = std::min(Luminance(a), Luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

// Palettes that widgets derived from the inherited one, as UnitStrip::restyle does, hold colours
// computed earlier, so they have to be derived again after this call.
void ApplyTheme(Theme theme) {
    QApplication::setPalette(ColoursOf(theme).palette);
    // Hover texts keep a palette of their own.
    QToolTip::setPalette(ColoursOf(theme).palette);
}

}  // namespace orvanta::ui

#include "TarnwickApp/Look/Theme.h"

#include "TarnwickCore/Palette/Palette.h"

namespace tarnwick {

namespace {

QColor colour(Palette::RGB rgb) {
    return QColor::fromRgb(QRgb(0xFF000000u | rgb.hex));
}

} // namespace

namespace Theme {

QColor bg() {
    return colour(Palette::bg);
}
QColor panel() {
    return colour(Palette::panel);
}
QColor raised() {
    return colour(Palette::panelRaised);
}
QColor text() {
    return colour(Palette::text);
}
QColor muted() {
    return colour(Palette::textMuted);
}
QColor border() {
    return colour(Palette::border);
}
QColor borderStrong() {
    return colour(Palette::borderStrong);
}
QColor accent() {
    return colour(Palette::accent);
}
QColor accentHover() {
    return colour(Palette::accentHover);
}
QColor onAccent() {
    return colour(Palette::onAccent);
}
QColor accentSoft() {
    return colour(Palette::accentSoft);
}
QColor focus() {
    return colour(Palette::focus);
}

int gap() {
    return int(Palette::space[3]);
}
int hoverMilliseconds() {
    return 120;
}

} // namespace Theme

QColor toneColor(Tone tone) {
    switch (tone) {
    case Tone::positive:
        return colour(Palette::positive);
    case Tone::warning:
        return colour(Palette::warning);
    case Tone::negative:
        return colour(Palette::negative);
    case Tone::info:
        return colour(Palette::info);
    case Tone::neutral:
        break;
    }
    return Theme::muted();
}

QColor toneFill(Tone tone) {
    switch (tone) {
    case Tone::positive:
        return colour(Palette::positiveSoft);
    case Tone::warning:
        return colour(Palette::warningSoft);
    case Tone::negative:
        return colour(Palette::negativeSoft);
    case Tone::info:
        return colour(Palette::infoSoft);
    case Tone::neutral:
        break;
    }
    return Theme::raised();
}

} // namespace tarnwick

#include "TarnwickApp/Look/TextStyle.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <algorithm>

namespace tarnwick {

namespace {

constexpr qreal bodyReference = 13.0;
constexpr qreal smallestPoints = 8.0;

// Each style's size in the proportions of a 13-point body text.
qreal referenceSize(TextStyle style) {
    switch (style) {
    case TextStyle::body:
        return 13;
    case TextStyle::callout:
        return 12;
    case TextStyle::caption:
    case TextStyle::monospacedCaption:
        return 10;
    case TextStyle::title3:
        return 15;
    case TextStyle::title2:
        return 17;
    }
    return bodyReference;
}

qreal bodyPoints() {
    const qreal points = QGuiApplication::font().pointSizeF();
    return points > 0 ? points : bodyReference;
}

} // namespace

QFont font(TextStyle style, QFont::Weight weight) {
    QFont result = style == TextStyle::monospacedCaption
                       ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                       : QGuiApplication::font();
    result.setPointSizeF(
        std::max(smallestPoints, bodyPoints() * referenceSize(style) / bodyReference));
    result.setWeight(weight);
    return result;
}

QFont fixedFont(qreal points, QFont::Weight weight, bool monospaced) {
    QFont result =
        monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QGuiApplication::font();
    result.setPointSizeF(points);
    result.setWeight(weight);
    return result;
}

} // namespace tarnwick

#include "TarnwickApp/Look/TextStyle.h"

#include <QFontDatabase>
#include <QFontMetricsF>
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

// The desktop's monospaced face, or the first face that is monospaced in fact. A desktop's
// default may be monospaced without saying so, and may also not be monospaced at all.
QFont monospacedFace() {
    static const QFont face = [] {
        const QFont preferred = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        if (hasEvenAdvances(preferred))
            return preferred;
        const QStringList families = QFontDatabase::families();
        for (const QString& family : families) {
            const QFont candidate(family);
            if (QFontDatabase::isFixedPitch(family) && hasEvenAdvances(candidate))
                return candidate;
        }
        return preferred;
    }();
    return face;
}

} // namespace

bool hasEvenAdvances(const QFont& font) {
    static const QString alphanumerics =
        QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QFontMetricsF metrics(font);
    const qreal advance = metrics.horizontalAdvance(alphanumerics.front());
    return std::all_of(alphanumerics.begin(), alphanumerics.end(),
                       [&](QChar c) { return metrics.horizontalAdvance(c) == advance; });
}

QFont font(TextStyle style, QFont::Weight weight) {
    QFont result =
        style == TextStyle::monospacedCaption ? monospacedFace() : QGuiApplication::font();
    result.setPointSizeF(
        std::max(smallestPoints, bodyPoints() * referenceSize(style) / bodyReference));
    result.setWeight(weight);
    return result;
}

QFont fixedFont(qreal points, QFont::Weight weight, bool monospaced) {
    QFont result = monospaced ? monospacedFace() : QGuiApplication::font();
    result.setPointSizeF(points);
    result.setWeight(weight);
    return result;
}

} // namespace tarnwick

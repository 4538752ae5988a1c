#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <array>

namespace tarnwick::Palette {

// An opaque colour as 0xRRGGBB.
struct RGB {
    quint32 hex = 0;

    constexpr RGB() = default;
    constexpr explicit RGB(quint32 value) : hex(value) {}

    constexpr double red() const { return channel(16); }
    constexpr double green() const { return channel(8); }
    constexpr double blue() const { return channel(0); }
    // "#" and six lower-case hexadecimal digits.
    QString description() const;
    // The relative luminance of WCAG 2.x, 0 to 1.
    double luminance() const;
    // The WCAG contrast ratio, at least 1, the same in either order.
    double contrast(RGB other) const;

    bool operator==(const RGB&) const = default;

private:
    constexpr double channel(int shift) const { return ((hex >> shift) & 0xFF) / 255.0; }
};

// A foreground on its background, named for both.
struct Pair {
    QString name;
    RGB fg;
    RGB bg;
    bool operator==(const Pair&) const = default;
};

inline constexpr RGB bg{0xFFFFFF};
inline constexpr RGB panel{0xF7F5F8};
inline constexpr RGB panelRaised{0xFFFFFF};
inline constexpr RGB text{0x211725};
inline constexpr RGB textMuted{0x655769};
inline constexpr RGB border{0xDDD4DF};
inline constexpr RGB borderStrong{0x8F8095};
inline constexpr RGB accent{0xFFD21A};
inline constexpr RGB accentHover{0xEDBD00};
inline constexpr RGB onAccent{0x211900};
inline constexpr RGB accentSoft{0xFFF2B8};
inline constexpr RGB positive{0x246B3B};
inline constexpr RGB positiveSoft{0xE4F3E8};
inline constexpr RGB warning{0x8A4B0B};
inline constexpr RGB warningSoft{0xFFF0DC};
inline constexpr RGB negative{0xA82F44};
inline constexpr RGB negativeSoft{0xFDE8EC};
inline constexpr RGB info{0x345DA7};
inline constexpr RGB infoSoft{0xE8EFFF};
inline constexpr RGB focus{0x806200};

inline constexpr double radiusControl = 8.0;
inline constexpr double radiusPanel = 16.0;
inline constexpr double radiusFeature = 24.0;
inline constexpr std::array<double, 6> space{4, 8, 12, 16, 24, 32};

// Every colour by its CSS custom-property name; the link colour is the focus colour.
const QMap<QString, RGB>& byToken();
// The text colours on their backgrounds.
const QList<Pair>& textPairs();
// The non-text marks (focus ring, control edge) on their backgrounds.
const QList<Pair>& uiPairs();

} // namespace tarnwick::Palette

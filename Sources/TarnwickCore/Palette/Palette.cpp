#include "TarnwickCore/Palette/Palette.h"

#include <algorithm>
#include <cmath>

namespace tarnwick::Palette {

namespace {

double linearised(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

QList<Pair> surfacePairs() {
    const std::pair<const char*, RGB> backgrounds[] = {
        {"bg", bg}, {"panel", panel}, {"raised", panelRaised}};
    const std::pair<const char*, RGB> foregrounds[] = {
        {"text", text},       {"muted", textMuted},   {"focus", focus}, {"positive", positive},
        {"warning", warning}, {"negative", negative}, {"info", info}};
    QList<Pair> pairs;
    for (const auto& [backgroundName, background] : backgrounds)
        for (const auto& [foregroundName, foreground] : foregrounds)
            pairs.append({QString::fromLatin1(foregroundName) + QStringLiteral(" on ") +
                              QString::fromLatin1(backgroundName),
                          foreground, background});
    return pairs;
}

QList<Pair> fixedTextPairs() {
    return {
        {QStringLiteral("on-accent on accent"), onAccent, accent},
        {QStringLiteral("on-accent on accent-hover"), onAccent, accentHover},
        {QStringLiteral("text on accent-soft"), text, accentSoft},
        {QStringLiteral("focus on accent-soft"), focus, accentSoft},
        {QStringLiteral("warning on warning-soft"), warning, warningSoft},
        {QStringLiteral("text on warning-soft"), text, warningSoft},
        {QStringLiteral("muted on warning-soft"), textMuted, warningSoft},
        {QStringLiteral("negative on negative-soft"), negative, negativeSoft},
        {QStringLiteral("text on negative-soft"), text, negativeSoft},
        {QStringLiteral("muted on negative-soft"), textMuted, negativeSoft},
        {QStringLiteral("positive on positive-soft"), positive, positiveSoft},
        {QStringLiteral("info on info-soft"), info, infoSoft},
        {QStringLiteral("text on info-soft"), text, infoSoft},
        {QStringLiteral("muted on info-soft"), textMuted, infoSoft},
    };
}

} // namespace

QString RGB::description() const {
    return QStringLiteral("#%1").arg(hex, 6, 16, QLatin1Char('0'));
}

double RGB::luminance() const {
    return 0.2126 * linearised(red()) + 0.7152 * linearised(green()) + 0.0722 * linearised(blue());
}

double RGB::contrast(RGB other) const {
    const double mine = luminance();
    const double theirs = other.luminance();
    return (std::max(mine, theirs) + 0.05) / (std::min(mine, theirs) + 0.05);
}

const QMap<QString, RGB>& byToken() {
    static const QMap<QString, RGB> tokens = {
        {QStringLiteral("--bw-bg"), bg},
        {QStringLiteral("--bw-panel"), panel},
        {QStringLiteral("--bw-panel-raised"), panelRaised},
        {QStringLiteral("--bw-text"), text},
        {QStringLiteral("--bw-text-muted"), textMuted},
        {QStringLiteral("--bw-border"), border},
        {QStringLiteral("--bw-border-strong"), borderStrong},
        {QStringLiteral("--bw-accent"), accent},
        {QStringLiteral("--bw-accent-hover"), accentHover},
        {QStringLiteral("--bw-on-accent"), onAccent},
        {QStringLiteral("--bw-accent-soft"), accentSoft},
        {QStringLiteral("--bw-positive"), positive},
        {QStringLiteral("--bw-positive-soft"), positiveSoft},
        {QStringLiteral("--bw-warning"), warning},
        {QStringLiteral("--bw-warning-soft"), warningSoft},
        {QStringLiteral("--bw-negative"), negative},
        {QStringLiteral("--bw-negative-soft"), negativeSoft},
        {QStringLiteral("--bw-info"), info},
        {QStringLiteral("--bw-info-soft"), infoSoft},
        {QStringLiteral("--bw-focus"), focus},
        {QStringLiteral("--bw-link"), focus},
    };
    return tokens;
}

const QList<Pair>& textPairs() {
    static const QList<Pair> pairs = surfacePairs() + fixedTextPairs();
    return pairs;
}

const QList<Pair>& uiPairs() {
    static const QList<Pair> pairs = {
        {QStringLiteral("focus ring on bg"), focus, bg},
        {QStringLiteral("focus ring on panel"), focus, panel},
        {QStringLiteral("focus ring on raised"), focus, panelRaised},
        {QStringLiteral("control edge on bg"), borderStrong, bg},
        {QStringLiteral("control edge on panel"), borderStrong, panel},
        {QStringLiteral("control edge on raised"), borderStrong, panelRaised},
    };
    return pairs;
}

} // namespace tarnwick::Palette

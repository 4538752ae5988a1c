#include "TarnwickCore/Text/Graphemes.h"

#include <QTextBoundaryFinder>

#include <set>

namespace tarnwick {

namespace {

bool isRegionalIndicator(char32_t scalar) {
    return scalar >= 0x1F1E6 && scalar <= 0x1F1FF;
}

std::set<qsizetype> finderBoundaries(const QString& text) {
    std::set<qsizetype> result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() != -1)
        result.insert(finder.position());
    return result;
}

// Qt 6.4 pairs regional indicators wrongly when they follow a pictograph. Flags pair from the
// start of each run of indicators, so inside a run a boundary falls before every second one.
void pairRegionalIndicators(const QString& text, std::set<qsizetype>& boundaries) {
    qsizetype run = 0;
    for (qsizetype at = 0; at < text.size();) {
        const bool pair = text.at(at).isHighSurrogate() && at + 1 < text.size() &&
                          text.at(at + 1).isLowSurrogate();
        const char32_t scalar =
            pair ? QChar::surrogateToUcs4(text.at(at), text.at(at + 1)) : text.at(at).unicode();
        if (!isRegionalIndicator(scalar)) {
            run = 0;
        } else if (run++ % 2 == 0) {
            if (run > 1)
                boundaries.insert(at);
        } else {
            boundaries.erase(at);
        }
        at += pair ? 2 : 1;
    }
}

} // namespace

QStringList graphemes(const QString& text) {
    std::set<qsizetype> boundaries = finderBoundaries(text);
    pairRegionalIndicators(text, boundaries);
    QStringList result;
    qsizetype start = 0;
    for (const qsizetype end : boundaries) {
        result.append(text.sliced(start, end - start));
        start = end;
    }
    return result;
}

} // namespace tarnwick

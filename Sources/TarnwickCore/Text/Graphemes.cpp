#include "TarnwickCore/Text/Graphemes.h"

#include <QTextBoundaryFinder>

#include <iterator>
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

bool startsPair(const QString& text, qsizetype at) {
    return text.at(at).isHighSurrogate() && at + 1 < text.size() &&
           text.at(at + 1).isLowSurrogate();
}

char32_t scalarAt(const QString& text, qsizetype at) {
    return startsPair(text, at) ? QChar::surrogateToUcs4(text.at(at), text.at(at + 1))
                                : text.at(at).unicode();
}

bool isMark(char32_t scalar) {
    const QChar::Category category = QChar::category(scalar);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

bool endsPair(const QString& text, qsizetype at) {
    return at >= 2 && text.at(at - 1).isLowSurrogate() && text.at(at - 2).isHighSurrogate();
}

// Drops the boundaries that split one character.
void keepPairsWhole(const QString& text, std::set<qsizetype>& boundaries) {
    for (auto at = boundaries.begin(); at != boundaries.end();)
        at = splitsCharacter(text, *at) ? boundaries.erase(at) : std::next(at);
}

// Qt 6.4 pairs regional indicators wrongly when they follow a pictograph. Flags pair from the
// start of each run of indicators, so inside a run a boundary falls before every second one.
void pairRegionalIndicators(const QString& text, std::set<qsizetype>& boundaries) {
    qsizetype run = 0;
    for (qsizetype at = 0; at < text.size();) {
        const bool pair = startsPair(text, at);
        if (!isRegionalIndicator(scalarAt(text, at))) {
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

bool splitsCharacter(const QString& text, qsizetype at) {
    if (at <= 0 || at >= text.size())
        return false;
    return startsPair(text, at - 1) || (endsPair(text, at) && isMark(scalarAt(text, at)));
}

QStringList graphemes(const QString& text) {
    std::set<qsizetype> boundaries = finderBoundaries(text);
    keepPairsWhole(text, boundaries);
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

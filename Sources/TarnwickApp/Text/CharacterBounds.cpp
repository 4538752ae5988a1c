#include "TarnwickApp/Text/CharacterBounds.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace tarnwick {
namespace {

// Characters read at first around a position: more than any cluster but a pathological one
// holds.
constexpr int clusterRead = 64;

// The characters [from, to) of `text` read as characters, placed at `position`.
QTextBoundaryFinder finderIn(const QString& text, int from, int to, int position) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + from, to - from);
    finder.setPosition(position - from);
    return finder;
}

} // namespace

bool endsCharacter(const QString& text, int position) {
    const int from = std::max(0, position - clusterRead);
    const int to = int(std::min<qsizetype>(text.size(), position + clusterRead));
    return finderIn(text, from, to, position).isAtBoundary();
}

int characterEndBefore(const QString& text, int start, int end) {
    const int from = std::max(start, end - clusterRead);
    const int to = int(std::min<qsizetype>(text.size(), end + clusterRead));
    QTextBoundaryFinder finder = finderIn(text, from, to, end);
    if (finder.isAtBoundary())
        return end;
    const qsizetype previous = finder.toPreviousBoundary();
    return previous > 0 ? from + int(previous) : end;
}

// Read from a part of the text that begins at `position`, longer only while the cluster
// fills it.
int nextCharacter(const QString& text, int position) {
    const int size = int(text.size());
    if (position >= size)
        return position;
    for (int read = clusterRead;; read *= 2) {
        const int length = std::min(read, size - position);
        QTextBoundaryFinder finder = finderIn(text, position, position + length, position);
        const qsizetype next = finder.toNextBoundary();
        if (next > 0 && (next < length || position + length == size))
            return position + int(next);
    }
}

// Read from a part of the text that ends at `position`, longer only while the cluster fills
// it.
int previousCharacter(const QString& text, int position) {
    if (position <= 0)
        return 0;
    for (int read = clusterRead;; read *= 2) {
        const int start = std::max(0, position - read);
        QTextBoundaryFinder finder = finderIn(text, start, position, position);
        const qsizetype previous = finder.toPreviousBoundary();
        if (previous > 0 || start == 0)
            return start + int(std::max<qsizetype>(previous, 0));
    }
}

} // namespace tarnwick

#include "TarnwickCore/Text/Localization.h"

#include <algorithm>

namespace tarnwick::Localization {

namespace {

bool isAsciiLower(QChar c) {
    return c >= QLatin1Char('a') && c <= QLatin1Char('z');
}

bool isNameCharacter(QChar c) {
    return isAsciiLower(c) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
}

// The whole of `name` matches ^[a-z][a-zA-Z0-9_]*$.
bool isPlaceholderName(QStringView name) {
    return !name.isEmpty() && isAsciiLower(name.front()) &&
           std::all_of(name.begin() + 1, name.end(), isNameCharacter);
}

// Where the placeholder that ends at `close` begins: an opening brace left unmatched before a
// later one is plain text, so the last opening brace counts, unless it doubles the one before it
// (doubled braces are copied as written).
qsizetype placeholderStart(const QString& text, qsizetype open, qsizetype close) {
    const qsizetype last = text.lastIndexOf(QLatin1Char('{'), close);
    if (last > open && text.at(last - 1) == QLatin1Char('{'))
        return open;
    return last;
}

} // namespace

const QRegularExpression& placeholderPattern() {
    static const QRegularExpression pattern = [] {
        QRegularExpression built(QStringLiteral("\\{([a-z][a-zA-Z0-9_]*)\\}"));
        // Compiled here, under the one-time guard, so later matches on any thread only read it.
        built.optimize();
        return built;
    }();
    return pattern;
}

QStringList placeholders(const QString& text) {
    QStringList names;
    auto matches = placeholderPattern().globalMatch(text);
    while (matches.hasNext()) {
        const QString name = matches.next().captured(1);
        if (!names.contains(name))
            names << name;
    }
    return names;
}

QString fill(const QString& text, const PlaceholderValues& values) {
    if (values.isEmpty() || !text.contains(QLatin1Char('{')))
        return text;
    QString output;
    qsizetype position = 0;
    for (;;) {
        const qsizetype open = text.indexOf(QLatin1Char('{'), position);
        if (open < 0)
            return output.append(QStringView(text).mid(position));
        const qsizetype close = text.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0)
            return output.append(QStringView(text).mid(position));
        const qsizetype start = placeholderStart(text, open, close);
        output += QStringView(text).mid(position, start - position);
        const QStringView name = QStringView(text).mid(start + 1, close - start - 1);
        const auto value = values.constFind(name.toString());
        if (value != values.constEnd() && isPlaceholderName(name))
            output += *value;
        else
            output += QStringView(text).mid(start, close - start + 1);
        position = close + 1;
    }
}

} // namespace tarnwick::Localization

#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <ostream>

// Texts and colours in failure messages as a person reads them.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '[' << texts.join(QStringLiteral("\", \"")).prepend(u'"').append(u'"').toStdString()
         << ']';
}

inline void PrintTo(const QColor& color, std::ostream* out) {
    *out << color.name().toStdString();
}

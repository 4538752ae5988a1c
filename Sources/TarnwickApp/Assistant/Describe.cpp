#include "TarnwickApp/Assistant/AssistantView.h"

#include "TarnwickApp/Assistant/KeyOrder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace tarnwick {
namespace {

const QString dash = QStringLiteral("—");

QString number(const QJsonValue& value) {
    const double real = value.toDouble();
    if (std::trunc(real) != real)
        return QString::number(real, 'g', QLocale::FloatingPointShortest);
    // Whole numbers show all their digits and no fraction, however large; the integer
    // reading keeps the digits beyond double precision.
    if (std::abs(real) < 0x1p63)
        return QString::number(value.toInteger());
    return QString::number(real, 'f', 0);
}

// One record of a list of records: its lead value, then every other key and its value.
QString piece(const QJsonObject& record) {
    static const QStringList leads{QStringLiteral("label"), QStringLiteral("name"),
                                   QStringLiteral("title"), QStringLiteral("id")};
    const auto lead = std::find_if(leads.cbegin(), leads.cend(),
                                   [&](const QString& key) { return record.contains(key); });
    QStringList parts;
    if (lead != leads.cend())
        parts.append(AssistantView::describe(record.value(*lead)));
    for (const QString& key : sortedKeys(record.keys())) {
        if (lead == leads.cend() || key != *lead)
            parts.append(key + QLatin1Char(' ') + AssistantView::describe(record.value(key)));
    }
    return parts.join(QStringLiteral(" · "));
}

QString list(const QJsonArray& items) {
    const bool records = std::all_of(items.begin(), items.end(),
                                     [](const QJsonValue& item) { return item.isObject(); });
    QStringList pieces;
    for (const QJsonValue& item : items)
        pieces.append(records ? piece(item.toObject()) : AssistantView::describe(item));
    return pieces.join(records ? QStringLiteral("; ") : QStringLiteral(", "));
}

} // namespace

QString AssistantView::describe(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        return dash;
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QJsonValue::Double:
        return number(value);
    case QJsonValue::Array:
        return list(value.toArray());
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return dash;
}

} // namespace tarnwick

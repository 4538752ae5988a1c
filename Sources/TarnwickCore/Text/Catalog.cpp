#include "TarnwickCore/Text/Catalog.h"

#include "TarnwickPlatform/BoundedFile.h"
#include "TarnwickPlatform/PropertyList.h"

#include <QVariantMap>

#include <array>

namespace tarnwick {

const char* CatalogError::what() const noexcept {
    switch (kind_) {
    case Kind::unreadable:
        return "catalog-unreadable";
    case Kind::unparsable:
        return "catalog-unparsable";
    case Kind::corrupt:
        break;
    }
    return "catalog-corrupt";
}

namespace {

const std::array<QString, 6> pluralCategories{QStringLiteral("zero"), QStringLiteral("one"),
                                              QStringLiteral("two"),  QStringLiteral("few"),
                                              QStringLiteral("many"), QStringLiteral("other")};

bool isString(const QVariant& value) {
    return value.typeId() == QMetaType::QString;
}

bool isDictionary(const QVariant& value) {
    return value.typeId() == QMetaType::QVariantMap;
}

// The largest catalog file read, in bytes.
constexpr qint64 catalogLimit = 8 * 1024 * 1024;

// The file's property list; nothing when the file does not exist.
std::optional<QVariant> readPropertyList(const QString& path) {
    const BoundedRead file = readBoundedFile(path, catalogLimit);
    if (file.kind == BoundedRead::Kind::absent)
        return std::nullopt;
    if (file.kind != BoundedRead::Kind::content)
        throw CatalogError(CatalogError::Kind::unreadable);
    const auto parsed = PropertyList::parse(file.content);
    if (!parsed)
        throw CatalogError(CatalogError::Kind::unparsable);
    return parsed;
}

QVariantMap dictionaryOrThrow(const QVariant& value) {
    if (!isDictionary(value))
        throw CatalogError(CatalogError::Kind::corrupt);
    return value.toMap();
}

QHash<QString, QString> stringsFrom(const QVariant& root) {
    QHash<QString, QString> strings;
    const QVariantMap entries = dictionaryOrThrow(root);
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        if (!isString(entry.value()))
            throw CatalogError(CatalogError::Kind::corrupt);
        strings.insert(entry.key(), entry.value().toString());
    }
    return strings;
}

// The variable of a format that is exactly `%#@variable@`.
QString formatVariable(const QVariant& format) {
    if (!isString(format))
        throw CatalogError(CatalogError::Kind::corrupt);
    const QString text = format.toString();
    if (!text.startsWith(QStringLiteral("%#@")) || !text.endsWith(QLatin1Char('@')) ||
        text.size() < 5)
        throw CatalogError(CatalogError::Kind::corrupt);
    return text.mid(3, text.size() - 4);
}

Catalog::Forms formsFrom(const QVariant& entryValue) {
    const QVariantMap entry = dictionaryOrThrow(entryValue);
    const QString variable =
        formatVariable(entry.value(QStringLiteral("NSStringLocalizedFormatKey")));
    const QVariantMap members = dictionaryOrThrow(entry.value(variable));
    Catalog::Forms forms;
    for (const QString& category : pluralCategories) {
        const QVariant form = members.value(category);
        if (isString(form))
            forms.insert(category, form.toString());
    }
    return forms;
}

QHash<QString, Catalog::Forms> pluralsFrom(const QVariant& root) {
    QHash<QString, Catalog::Forms> plurals;
    const QVariantMap entries = dictionaryOrThrow(root);
    for (auto entry = entries.begin(); entry != entries.end(); ++entry)
        plurals.insert(entry.key(), formsFrom(entry.value()));
    return plurals;
}

} // namespace

Catalog Catalog::load(const QString& folder) {
    Catalog catalog;
    if (const auto strings = readPropertyList(folder + QStringLiteral("/Localizable.strings")))
        catalog.strings = stringsFrom(*strings);
    if (const auto plurals = readPropertyList(folder + QStringLiteral("/Localizable.stringsdict")))
        catalog.plurals = pluralsFrom(*plurals);
    return catalog;
}

} // namespace tarnwick

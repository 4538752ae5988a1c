#pragma once

#include <QHash>
#include <QString>

#include <exception>

namespace tarnwick {

// Why a catalog could not be loaded.
class CatalogError final : public std::exception {
public:
    enum class Kind { unreadable, unparsable, corrupt };

    explicit CatalogError(Kind kind) : kind_(kind) {}
    Kind kind() const { return kind_; }
    const char* what() const noexcept override;

private:
    Kind kind_;
};

// One language's texts, keyed by the English wording.
struct Catalog {
    // Forms of a counted text by plural category (zero, one, two, few, many, other).
    using Forms = QHash<QString, QString>;

    QHash<QString, QString> strings;
    QHash<QString, Forms> plurals;

    // Loads Localizable.strings and Localizable.stringsdict of one .lproj folder; a missing
    // file leaves its map empty. Throws CatalogError; one bad entry fails the whole catalog.
    static Catalog load(const QString& folder);

    bool operator==(const Catalog&) const = default;
};

} // namespace tarnwick

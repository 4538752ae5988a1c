#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace tarnwick {

// The application's own settings: typed values under text keys. Values keep their JSON type,
// because some readers treat a value of the wrong type specially.
class Defaults {
public:
    virtual ~Defaults() = default;

    // The stored value, or nothing when the key is absent.
    virtual std::optional<QJsonValue> value(const QString& key) const = 0;
    // Both return false when the store could not be written; the old contents then stay.
    virtual bool setValue(const QString& key, const QJsonValue& value) = 0;
    virtual bool remove(const QString& key) = 0;
};

// Defaults kept in a JSON object file, rewritten atomically on every change. A missing file
// reads as empty; a file that exists but cannot be read or parsed also reads as empty and is
// never replaced, so a damaged or foreign file is not silently overwritten with less.
class JsonFileDefaults final : public Defaults {
public:
    // The standard location, $XDG_CONFIG_HOME/project-tarnwick/defaults.json.
    JsonFileDefaults();
    explicit JsonFileDefaults(QString path);

    static QString standardPath();
    const QString& path() const { return path_; }

    std::optional<QJsonValue> value(const QString& key) const override;
    bool setValue(const QString& key, const QJsonValue& value) override;
    bool remove(const QString& key) override;

private:
    // Nothing when the file exists but does not hold a readable JSON object.
    std::optional<QJsonObject> read() const;
    bool write(const QJsonObject& contents) const;

    QString path_;
};

// Defaults held in memory only, for tests and callers that must not touch the disk.
class MemoryDefaults final : public Defaults {
public:
    MemoryDefaults() = default;
    explicit MemoryDefaults(QJsonObject contents) : contents_(std::move(contents)) {}

    const QJsonObject& contents() const { return contents_; }

    std::optional<QJsonValue> value(const QString& key) const override;
    bool setValue(const QString& key, const QJsonValue& value) override;
    bool remove(const QString& key) override;

private:
    QJsonObject contents_;
};

} // namespace tarnwick

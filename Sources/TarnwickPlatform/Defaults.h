#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

namespace tarnwick {

struct JsonMembers;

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

// Defaults kept in a JSON object file, rewritten atomically on every change. Every change
// reads, changes and writes the file under an advisory lock on `<file>.lock` beside it, so
// that several processes setting keys at once lose none. A missing file reads as empty. A file
// that exists but does not hold a JSON object (damaged, too large, or no regular file at all)
// also reads as empty. An object with a bad member keeps every other member: a member that is
// not JSON is set aside, a text with bytes that are not UTF-8 reads with U+FFFD in their
// place, and both are logged. The next change to a file not read whole moves it aside as
// `<file>.damaged-<time>`, logs that, and writes what was read plus the change, so the
// person's next choice is kept. A file that cannot be read at all (no permission), or whose
// path is not text, is never replaced: changes then fail.
class JsonFileDefaults final : public Defaults {
public:
    // The largest file read, in bytes.
    static constexpr qint64 sizeLimit = 4 * 1024 * 1024;

    // The standard location, $XDG_CONFIG_HOME/project-tarnwick/defaults.json.
    JsonFileDefaults();
    explicit JsonFileDefaults(QString path);

    static QString standardPath();
    const QString& path() const { return path_; }

    std::optional<QJsonValue> value(const QString& key) const override;
    bool setValue(const QString& key, const QJsonValue& value) override;
    bool remove(const QString& key) override;

private:
    enum class State { absent, contents, partial, damaged, unreadable };
    struct Found {
        State state;
        QJsonObject contents;
    };
    Found read() const;
    // Reads, lets `change` edit the contents (false: nothing to write), and writes, all under
    // the lock.
    bool update(const std::function<bool(QJsonObject&)>& change);
    bool moveAside() const;
    void reportPartial(const QByteArray& content, const JsonMembers& members) const;
    bool write(const QJsonObject& contents) const;

    QString path_;
    mutable std::mutex reportedMutex_;
    mutable QByteArray reported_;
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

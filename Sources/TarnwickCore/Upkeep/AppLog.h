#pragma once

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace tarnwick {

// The application's append-only log of JSON lines: update restarts and installs, login-item
// changes and missing permissions.
struct AppLog {
    using Fields = QMap<QString, QString>;

    QString file;

    // Above this size the file is moved to `app.log.1` before the next write.
    static constexpr qint64 cap = 1048576;

    // The allowed events and, for each, its allowed codes.
    static const QMap<QString, QSet<QString>>& events();

    static AppLog standard(const QString& home);
    static bool isCode(const QString& text);

    // The record as one compact JSON line with sorted keys (no line feed), or nothing when
    // the event or code is not allowed. Invalid extra fields are dropped.
    static std::optional<QString> line(const QString& event, const QString& code,
                                       const Fields& fields, const QDateTime& at);

    // Appends one record; false when nothing or only part of it was written.
    bool record(const QString& event, const QString& code, const Fields& fields,
                const QDateTime& at) const;

    bool operator==(const AppLog&) const = default;

private:
    bool rotateIfFull() const;
    bool append(const QByteArray& bytes) const;
};

} // namespace tarnwick

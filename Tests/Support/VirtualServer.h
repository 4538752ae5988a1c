#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarnwick {

// Starts an X server of its own on `server`, on a free display number, reachable only
// through its local socket, with `arguments` added. Returns its DISPLAY value, ":<number>",
// once it is ready, or an empty text when it could not start.
QString startVirtualServer(QProcess& server, const QStringList& arguments = {});

// How this test program ran again on an X server of its own.
struct RerunOnX11 {
    bool finished;
    int exitCode;
    QByteArray output;
};

// Runs this test program again with `filter`, on an X server of its own through the xcb
// platform, with the variable `marker` set to `value`; nothing when no X server could start.
std::optional<RerunOnX11> rerunOnX11(const QString& filter, const char* marker,
                                     const QString& value = QStringLiteral("1"));

} // namespace tarnwick

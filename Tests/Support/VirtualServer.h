#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace tarnwick {

// Starts an X server of its own on `server`, on a free display number, reachable only
// through its local socket, with `arguments` added. Returns its DISPLAY value, ":<number>",
// once it is ready, or an empty text when it could not start.
QString startVirtualServer(QProcess& server, const QStringList& arguments = {});

} // namespace tarnwick

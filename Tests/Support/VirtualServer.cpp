#include "Support/VirtualServer.h"

#include <QStandardPaths>

namespace tarnwick {

QString startVirtualServer(QProcess& server, const QStringList& arguments) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty())
        return {};
    // The server picks a free display number and writes it to standard output once ready.
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start(program, QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"),
                                      QStringLiteral("-nolisten"), QStringLiteral("tcp")} +
                              arguments);
    while (server.waitForReadyRead(30000) && !server.canReadLine()) {
    }
    if (!server.canReadLine())
        return {};
    return QLatin1Char(':') + QString::fromLatin1(server.readLine()).trimmed();
}

} // namespace tarnwick

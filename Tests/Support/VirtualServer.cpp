#include "Support/VirtualServer.h"

#include <QCoreApplication>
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

std::optional<RerunOnX11> rerunOnX11(const QString& filter, const char* marker,
                                     const QString& value) {
    QProcess server;
    const QString display = startVirtualServer(server);
    if (display.isEmpty())
        return std::nullopt;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QString::fromLatin1(marker), value);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + filter});
    const bool finished = child.waitForFinished(300000);
    if (!finished)
        child.kill();
    child.waitForFinished();
    RerunOnX11 rerun{finished, child.exitCode(), child.readAll()};
    server.terminate();
    server.waitForFinished();
    return rerun;
}

} // namespace tarnwick

#include "WatchSession.h"

#include "ToolSupport.h"

namespace tarnwick::testing {

WatchSession::WatchSession(const QProcessEnvironment& environment) {
    process_.setProcessEnvironment(environment);
    process_.start(QStringLiteral(APPWARDEN_TOOL), {QStringLiteral("watch")});
}

WatchSession::~WatchSession() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished();
    }
}

bool WatchSession::ready() {
    return process_.waitForStarted() &&
           eventually([&] { return waitsInTimedPoll(static_cast<pid_t>(process_.processId())); });
}

std::string WatchSession::nextLineWith(const std::string& text) {
    for (;;) {
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(20000)) {
                return {};
            }
        }
        const std::string line = process_.readLine().toStdString();
        if (line.find(text) != std::string::npos) {
            return line;
        }
    }
}

void WatchSession::write(const QByteArray& input) {
    process_.write(input);
    process_.waitForBytesWritten();
}

int WatchSession::closeInput() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished(20000) || process_.exitStatus() != QProcess::NormalExit) {
        return -1;
    }
    return process_.exitCode();
}

std::string WatchSession::unreadOutput(const std::string& text) {
    std::string lines;
    for (const QByteArray& line : process_.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty() && line.contains(text.c_str())) {
            lines += line.toStdString() + '\n';
        }
    }
    return lines;
}

std::string WatchSession::errors() {
    return process_.readAllStandardError().toStdString();
}

} // namespace tarnwick::testing

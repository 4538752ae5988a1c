#pragma once

#include "TarnwickCore/Bridge/Bridge.h"

#include "BridgeErrorPrinter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <optional>
#include <stop_token>

namespace tarnwick::test {

// What one awaited engine call ended with.
struct CallOutcome {
    std::optional<QByteArray> reply;
    std::optional<BridgeError> error;
};

// A throwaway workspace with small engine programs written into it.
class EngineFixture : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }

    // An executable /bin/sh script `name` that runs `body` in the workspace.
    QString script(const QString& name, const QByteArray& body) const {
        const QString file = path(name);
        write(file, "#!/bin/sh\ncd \"$(dirname \"$0\")\" || exit 99\n" + body + '\n');
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file;
    }

    static void write(const QString& file, const QByteArray& bytes) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }

    Backend backend(const QString& executable) const { return Backend{executable, dir.path()}; }

    // Awaits the call on this (the main) thread's event loop.
    static CallOutcome await(const Backend& backend, const QString& action,
                             const TextMap& input = {}, double timeout = 20,
                             std::stop_token stop = {}) {
        return QCoro::waitFor(outcomeOf(backend, action, input, timeout, std::move(stop)));
    }

    static QCoro::Task<CallOutcome> outcomeOf(Backend backend, QString action, TextMap input,
                                              double timeout, std::stop_token stop) {
        try {
            // Kept out of the braces: the compiler mishandles a co_await inside them.
            QByteArray reply = co_await backend.call(action, input, timeout, stop);
            co_return CallOutcome{std::move(reply), {}};
        } catch (const BridgeError& error) {
            co_return CallOutcome{{}, error};
        }
    }

    QTemporaryDir dir;
};

} // namespace tarnwick::test

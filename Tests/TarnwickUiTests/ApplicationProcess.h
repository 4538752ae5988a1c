#pragma once

#include "VirtualDisplay.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace tarnwick {

// Waits until `condition` holds, or gives up after `milliseconds`: the first start of the web
// engine takes long on a busy machine.
bool waitFor(const std::function<bool()>& condition, int milliseconds = 60'000);

// The application itself, started as a child process on a virtual X display of its own with a
// throwaway home and the engine test double in an empty workspace.
class ApplicationProcess : public testing::Test {
protected:
    static const QString application;

    void SetUp() override;
    void TearDown() override;

    QString path(const char* name) const;
    // What the application runs with: the throwaway home on the virtual display.
    virtual QProcessEnvironment environment() const;
    // Where the running copy listens for a second launch.
    QString socket() const;

    // Starts the running copy in a process group of its own, its output kept in the scratch
    // folder, so nothing it leaves behind holds the test's own output open.
    void launch(const QStringList& arguments = {}, const QString& program = application);
    // Starts the running copy and waits until it listens for a second launch.
    void start(const QStringList& arguments);
    // A second launch: its exit status, or -1 when it did not end.
    int launchAgain(const QStringList& arguments = {},
                    const QProcessEnvironment& env = QProcessEnvironment()) const;

    VirtualDisplay display;
    QTemporaryDir scratch;
    QProcess running;
};

// The same with the engine test double's demo in the workspace: projects, conversations and
// saved dashboard pages.
class DashboardProcess : public ApplicationProcess {
protected:
    void SetUp() override;
};

} // namespace tarnwick

#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <sys/types.h>

namespace tarnwick::testing {

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// A throwaway home folder with an Applications folder, and the environment that points the
// tool and the stand-in application at it.
class TestHome {
public:
    TestHome();

    std::string path() const { return home_; }
    std::string applications() const { return home_ + "/Applications"; }
    std::string reportFile() const { return home_ + "/report"; }
    QProcessEnvironment environment() const { return environment_; }
    void setDisplay(const QString& display);

private:
    QTemporaryDir folder_;
    std::string home_;
    QProcessEnvironment environment_;
};

ToolRun runTool(const QStringList& args, const QProcessEnvironment& environment);

// A bundle whose executable is a copy of the stand-in application; an empty identifier or
// executable name leaves that key out of the Info.plist.
void makeBundle(const std::string& bundle, const std::string& identifier,
                const std::string& executable = "demo");
std::string bundleExecutablePath(const std::string& bundle, const std::string& executable = "demo");

// Waits a generous while for something that normally happens at once.
bool eventually(const std::function<bool()>& condition);

std::string fileText(const std::string& path);

// Whether the process's main thread sits in its own timed wait for events, so that it has
// finished starting up (and is not merely waiting for a reply while it starts).
bool waitsInTimedPoll(pid_t pid);

} // namespace tarnwick::testing

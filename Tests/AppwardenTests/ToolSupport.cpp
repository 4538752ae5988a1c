#include "ToolSupport.h"

#include <QDir>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/syscall.h>
#include <thread>

namespace tarnwick::testing {

TestHome::TestHome()
    : home_(std::filesystem::canonical(folder_.path().toStdString()).string()),
      environment_(QProcessEnvironment::systemEnvironment()) {
    std::filesystem::create_directories(applications());
    environment_.insert(QStringLiteral("HOME"), QString::fromStdString(home_));
    environment_.insert(QStringLiteral("APPWARDEN_TEST_REPORT"),
                        QString::fromStdString(reportFile()));
    environment_.remove(QStringLiteral("DISPLAY"));
}

void TestHome::setDisplay(const QString& display) {
    environment_.insert(QStringLiteral("DISPLAY"), display);
}

ToolRun runTool(const QStringList& args, const QProcessEnvironment& environment) {
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(APPWARDEN_TOOL), args);
    tool.closeWriteChannel();
    if (!tool.waitForFinished(30000)) {
        tool.kill();
        tool.waitForFinished();
        ADD_FAILURE() << "appwarden did not finish";
    }
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
            tool.readAllStandardOutput().toStdString(), tool.readAllStandardError().toStdString()};
}

std::string bundleExecutablePath(const std::string& bundle, const std::string& executable) {
    return bundle + "/Contents/bin/" + executable;
}

void makeBundle(const std::string& bundle, const std::string& identifier,
                const std::string& executable) {
    std::filesystem::create_directories(bundle + "/Contents/bin");
    std::ofstream info(bundle + "/Contents/Info.plist");
    info << R"(<?xml version="1.0" encoding="UTF-8"?>)"
         << R"(<plist version="1.0"><dict>)";
    if (!identifier.empty()) {
        info << "<key>CFBundleIdentifier</key><string>" << identifier << "</string>";
    }
    if (!executable.empty()) {
        info << "<key>CFBundleExecutable</key><string>" << executable << "</string>";
        std::filesystem::copy_file(APPWARDEN_TEST_APP, bundleExecutablePath(bundle, executable));
    }
    info << "</dict></plist>";
}

bool eventually(const std::function<bool()>& condition) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string fileText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool waitsInTimedPoll(pid_t pid) {
    // "number arg1 arg2 arg3 ...", the arguments in hexadecimal. A display library's round trip
    // polls without a time limit, the watch's own loop always with one.
    std::istringstream fields(fileText("/proc/" + std::to_string(pid) + "/syscall"));
    long number = -1;
    unsigned long fds = 0;
    unsigned long count = 0;
    unsigned long limit = 0;
    fields >> number >> std::hex >> fds >> count >> limit;
    if (!fields) {
        return false;
    }
#ifdef SYS_poll
    if (number == SYS_poll) {
        return static_cast<int>(limit) >= 0;
    }
#endif
    return number == SYS_ppoll && limit != 0;
}

} // namespace tarnwick::testing

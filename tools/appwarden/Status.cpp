#include "Status.h"

#include "Bundle.h"
#include "Desktop.h"
#include "Launch.h"
#include "Output.h"
#include "Paths.h"
#include "Processes.h"

#include <thread>

namespace tarnwick {
namespace {

constexpr std::chrono::seconds launchWait(10);

int refuse(const char* state) {
    emit({{"state", std::string(state)}});
    return 2;
}

bool inApplicationsFolder(const std::string& path) {
    const std::optional<std::string> home = homeApplications();
    return path.starts_with("/Applications/") || (home && path.starts_with(*home));
}

std::optional<std::string> installedIdentifier(const std::string& path) {
    if (!inApplicationsFolder(path) || pathExtension(path) != "app") {
        return std::nullopt;
    }
    return bundleIdentifier(path);
}

int printReady(const RunningApp& app, const std::string& bundleId) {
    Desktop desktop;
    const WindowFacts facts = desktop.windowFacts(app.pid);
    emit({{"active", facts.active},
          {"bundleId", bundleId},
          {"hidden", facts.hidden},
          {"inputIdleSeconds", desktop.inputIdleSeconds()},
          {"pid", std::int64_t{app.pid}},
          {"state", std::string("ready")},
          {"windows", facts.windows}});
    return 0;
}

JsonObject launchLine(const std::string& bundle, const std::string& bundleId, bool background) {
    const std::optional<std::string> executable = bundleExecutable(bundle);
    const std::optional<pid_t> pid =
        executable ? spawnDetached(*executable, background) : std::nullopt;
    if (!pid) {
        return {{"state", std::string("delivery_unknown")}};
    }
    return {{"bundleId", bundleId},
            {"pid", std::int64_t{*pid}},
            {"state", std::string("accepted_by_os")}};
}

int launch(const std::string& bundle, const std::string& bundleId, bool background) {
    const auto start = [=](LaunchCompletion complete) {
        std::thread([=] { complete(launchLine(bundle, bundleId, background)); }).detach();
    };
    return awaitLaunch(start, std::chrono::steady_clock::now() + launchWait, emit);
}

} // namespace

int statusOrOpen(const Command& command) {
    const std::optional<std::string> path = standardizedPath(command.path);
    const std::optional<std::string> bundleId = path ? installedIdentifier(*path) : std::nullopt;
    if (!bundleId) {
        return refuse("not_installed");
    }
    const std::string identity = resolvedPath(*path);
    bool othersRun = false;
    for (const RunningApp& app : runningApplications()) {
        if (app.bundleId != *bundleId) {
            continue;
        }
        if (app.bundle == identity) {
            return printReady(app, *bundleId);
        }
        othersRun = true;
    }
    if (othersRun) {
        return refuse("identity_mismatch");
    }
    if (command.kind == Command::Kind::status) {
        emit({{"bundleId", *bundleId}, {"state", std::string("stopped")}});
        return 0;
    }
    return launch(*path, *bundleId, command.background);
}

} // namespace tarnwick

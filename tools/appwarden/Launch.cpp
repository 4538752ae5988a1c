#include "Launch.h"

#include <atomic>
#include <fcntl.h>
#include <memory>
#include <signal.h>
#include <spawn.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tarnwick {
namespace {

constexpr std::chrono::milliseconds pollInterval(50);

struct Outcome {
    explicit Outcome(LinePrinter printer) : print(std::move(printer)) {}

    // The one atomic step that decides who prints.
    bool claim() { return !claimed.exchange(true, std::memory_order_acq_rel); }

    LinePrinter print;
    std::atomic<bool> claimed{false};
    std::atomic<bool> done{false};
};

} // namespace

std::optional<pid_t> spawnDetached(const std::string& executable, bool background) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, "/");
    // The caller's pipes stay with the caller: an application holding them open would keep a
    // caller that reads the tool's output to its end waiting for as long as it runs.
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                         fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    }
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    std::string program = executable;
    std::string flag = "--background";
    std::vector<char*> argv{program.data()};
    if (background) {
        argv.push_back(flag.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int error =
        posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        return std::nullopt;
    }
    return pid;
}

int awaitLaunch(const std::function<void(LaunchCompletion)>& start,
                std::chrono::steady_clock::time_point deadline, const LinePrinter& print) {
    const auto outcome = std::make_shared<Outcome>(print);
    start([outcome](const JsonObject& line) {
        if (outcome->claim()) {
            outcome->print(line);
            outcome->done.store(true, std::memory_order_release);
        }
    });
    while (!outcome->done.load(std::memory_order_acquire)) {
        if (std::chrono::steady_clock::now() >= deadline && outcome->claim()) {
            print({{"state", std::string("delivery_unknown")}});
            return 2;
        }
        std::this_thread::sleep_for(pollInterval);
    }
    return 0;
}

} // namespace tarnwick

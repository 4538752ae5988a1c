#include "Watch.h"

#include "Desktop.h"
#include "LaunchTracker.h"
#include "Output.h"

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace tarnwick {
namespace {

// Often enough that a new process's launch is seen well within a quarter of a second.
constexpr std::chrono::milliseconds scanInterval(100);

void print(const char* word, const RunningApp& app) {
    emit(
        {{"bundleId", app.bundleId}, {"event", std::string(word)}, {"pid", std::int64_t{app.pid}}});
}

// Ends the program when standard input ends, never in the middle of a line.
void endAtEndOfInput() {
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
        if (count == 0 || (count < 0 && errno != EINTR)) {
            break;
        }
    }
    flockfile(stdout);
    std::fflush(stdout);
    _exit(0);
}

class Watcher final {
public:
    Watcher() {
        desktop_.watchActiveWindow();
        tracker_.scan(LaunchTracker::Clock::now());
        const std::optional<RunningApp> app = activeApplication();
        activePid_ = app ? app->pid : 0;
    }

    [[noreturn]] void run() {
        for (;;) {
            waitForEvents();
            if (LaunchTracker::Clock::now() - lastScan_ >= scanInterval) {
                scan();
            }
            if (desktop_.takeActiveWindowChanges()) {
                // Launches go first, so that an application's activation follows its launch.
                scan();
                reportActivation();
            }
        }
    }

private:
    // Rounded up: a wait cut short by the fraction of a millisecond would be followed by
    // waits of no time at all until the scan is due, a busy loop on every scan.
    void waitForEvents() {
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(
            lastScan_ + scanInterval - LaunchTracker::Clock::now());
        pollfd display{desktop_.connectionFd(), POLLIN, 0};
        poll(&display, display.fd >= 0 ? 1 : 0,
             static_cast<int>(std::max<long>(remaining.count(), 0)));
    }

    void scan() {
        lastScan_ = LaunchTracker::Clock::now();
        for (const LifeEvent& event : tracker_.scan(lastScan_)) {
            print(event.word, event.app);
        }
    }

    std::optional<RunningApp> activeApplication() {
        const std::optional<pid_t> pid = desktop_.activePid();
        return pid ? owningApplication(*pid) : std::nullopt;
    }

    // Reported only when another application becomes active, not for its every window.
    void reportActivation() {
        const std::optional<RunningApp> app = activeApplication();
        const pid_t active = app ? app->pid : 0;
        if (active != activePid_ && app) {
            print("activated", *app);
        }
        activePid_ = active;
    }

    Desktop desktop_;
    LaunchTracker tracker_;
    LaunchTracker::Clock::time_point lastScan_ = LaunchTracker::Clock::now();
    pid_t activePid_ = 0;
};

} // namespace

void watch() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::thread(endAtEndOfInput).detach();
    Watcher().run();
}

} // namespace tarnwick

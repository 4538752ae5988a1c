// Idle cost of `appwarden watch`: the CPU time of one scan of /proc when nothing started or
// ended since the last one, with as many processes as a desktop session runs, some of them
// bundle applications. watch scans ten times a second, so the share of one processor it
// takes while idle is ten times the time per scan. The floor is the list of processes alone,
// which every scan reads. Run by hand: build/bin/appwarden-bench.
#include "LaunchTracker.h"

#include <benchmark/benchmark.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace tarnwick;

// Processes that only wait, so that /proc lists the wanted numbers of processes and of
// running applications; all of them end with the crowd.
class Crowd {
public:
    Crowd(std::size_t processes, int applications) {
        for (int index = 0; index < applications; ++index) {
            start(makeBundle(index));
        }
        while (processIds().size() < processes && start({})) {
        }
    }

    ~Crowd() {
        for (const pid_t pid : children_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::filesystem::remove_all(folder_);
    }

    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

private:
    std::string makeBundle(int index) const {
        const std::string bundle = folder_ + "/App" + std::to_string(index) + ".app";
        std::filesystem::create_directories(bundle + "/Contents/bin");
        std::ofstream(bundle + "/Contents/Info.plist")
            << "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>org.example.app"
            << index << "</string></dict></plist>";
        const std::string executable = bundle + "/Contents/bin/app";
        std::filesystem::copy_file("/bin/sleep", executable);
        return executable;
    }

    // An empty executable leaves the child waiting in the benchmark's own program.
    bool start(const std::string& executable) {
        const pid_t pid = fork();
        if (pid == 0) {
            if (!executable.empty()) {
                execl(executable.c_str(), "app", "infinity", nullptr);
            }
            pause();
            _exit(0);
        }
        if (pid < 0) {
            return false;
        }
        children_.push_back(pid);
        return true;
    }

    std::string folder_ =
        std::filesystem::temp_directory_path() / ("appwarden-bench-" + std::to_string(getpid()));
    std::vector<pid_t> children_;
};

void idleScan(benchmark::State& state) {
    const Crowd crowd(static_cast<std::size_t>(state.range(0)), static_cast<int>(state.range(1)));
    LaunchTracker tracker;
    tracker.scan(LaunchTracker::Clock::now());
    for (auto _ : state) {
        benchmark::DoNotOptimize(tracker.scan(LaunchTracker::Clock::now()));
    }
    state.counters["processes"] = static_cast<double>(processIds().size());
}

void processList(benchmark::State& state) {
    const Crowd crowd(static_cast<std::size_t>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(processIds());
    }
    state.counters["processes"] = static_cast<double>(processIds().size());
}

void crowds(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"processes", "applications"})
        ->Args({300, 0})
        ->Args({300, 10})
        ->Args({1000, 10})
        ->Unit(benchmark::kMicrosecond);
}

BENCHMARK(idleScan)->Apply(crowds);
BENCHMARK(processList)->Apply(crowds);

} // namespace

BENCHMARK_MAIN();

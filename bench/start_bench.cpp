// Start-up of the application, side by side in one run on a private virtual X display:
// - cold start until the window that stays has painted for the last time (for the application:
//   the dashboard's page, named by a small compiled engine at once), against minimal Qt Widgets
//   programs that show one window; a warm-up round first, then the programs in turn, the order
//   reversed every other round, each program's whole process group ended before the next;
// - a second launch while the application runs, from its start until it has handed over and
//   exited, with a reopen and in the background.
// Run by hand, on a private session bus: scripts/in-test-session build/bin/start-bench [ROUNDS]
#include "PaintWatch.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

struct Run {
    double wall;
    double cpu;
};

// From the start of a program until it has exited with status 0.
std::optional<Run> untilExit(const QString& program, const QStringList& arguments,
                             const QProcessEnvironment& env) {
    const auto start = Clock::now();
    bench::Child child(program, arguments, env);
    const std::optional<int> status = child.wait();
    if (!status || *status != 0)
        return std::nullopt;
    return Run{Milliseconds(Clock::now() - start).count(), child.cpuMilliseconds()};
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    bench::PaintWatch display;
    if (!display.ready()) {
        std::fprintf(stderr, "start-bench: needs Xvfb with the DAMAGE extension\n");
        return 1;
    }
    QTemporaryDir scratch;
    const std::optional<QProcessEnvironment> demo =
        bench::demoEnvironment(scratch.path(), display.name());
    if (!demo) {
        std::fprintf(stderr, "start-bench: cannot seed the demo workspace\n");
        return 1;
    }
    const QProcessEnvironment& env = *demo;

    struct Program {
        const char* name;
        QString path;
        QStringList arguments;
        // The title of the window that stays once it shows what it is for.
        QString title;
    };
    const QList<Program> programs = {{"minimal Qt Widgets window",
                                      QStringLiteral(MINIMAL_WINDOW),
                                      {},
                                      QStringLiteral("Minimal")},
                                     {"minimal Qt Widgets window, shared GL contexts",
                                      QStringLiteral(MINIMAL_WINDOW),
                                      {QStringLiteral("--share-opengl-contexts")},
                                      QStringLiteral("Minimal")},
                                     {"minimal Qt WebEngine window",
                                      QStringLiteral(MINIMAL_WEB_WINDOW),
                                      {},
                                      QStringLiteral("Minimal web")},
                                     {"ProjectTarnwick",
                                      QStringLiteral(APPLICATION),
                                      {},
                                      QStringLiteral("Tarnwick: Overview — Saved pages")}};
    std::vector<std::vector<double>> painted(programs.size());
    for (int round = 0; round <= rounds; ++round) {
        for (qsizetype turn = 0; turn < programs.size(); ++turn) {
            const qsizetype i = round % 2 ? turn : programs.size() - 1 - turn;
            const Program& program = programs[i];
            std::unique_ptr<bench::Child> child;
            const auto time =
                display.untilSettled(child, program.path, program.arguments, env, program.title);
            if (time && round > 0)
                painted[i].push_back(time->milliseconds);
        }
    }
    std::printf("Cold start until the window that stays has painted for the last time\n");
    for (qsizetype i = 0; i < programs.size(); ++i)
        bench::report((QByteArrayLiteral("  ") + programs[i].name).constData(), painted[i]);
    const std::vector<double>& application = painted.back();
    for (qsizetype i = 0; i + 1 < programs.size(); ++i) {
        if (!painted[i].empty() && !application.empty())
            std::printf("  ratio to the %s %.2f\n", programs[i].name,
                        bench::median(application) / bench::median(painted[i]));
    }

    bench::Child running(QStringLiteral(APPLICATION), {QStringLiteral("--background")}, env);
    const QString socket = scratch.filePath(QStringLiteral("runtime/" BUNDLE_ID ".socket"));
    for (int wait = 0; wait < 1000 && !QFile::exists(socket); ++wait)
        QThread::msleep(10);
    const QString program = QStringLiteral(APPLICATION);
    const QList<std::pair<const char*, QStringList>> launches = {
        {"reopen", {}}, {"--background", {QStringLiteral("--background")}}};
    std::vector<double> floor, floorCpu;
    std::vector<std::vector<double>> wall(launches.size()), cpu(launches.size());
    for (int round = 0; round < 2 * rounds; ++round) {
        // The floor: a program that does nothing, started and awaited the same way.
        if (const auto run = untilExit(QStringLiteral("/bin/true"), {}, env)) {
            floor.push_back(run->wall);
            floorCpu.push_back(run->cpu);
        }
        for (qsizetype i = 0; i < launches.size(); ++i) {
            if (const auto run = untilExit(program, launches[i].second, env)) {
                wall[i].push_back(run->wall);
                cpu[i].push_back(run->cpu);
            }
        }
    }
    std::printf("Second launch until it has handed over and exited (goal median at most 30 ms)\n");
    bench::report("  /bin/true (floor)", floor);
    bench::report("  /bin/true (floor), processor time", floorCpu);
    for (qsizetype i = 0; i < launches.size(); ++i) {
        bench::report((QByteArrayLiteral("  ") + launches[i].first).constData(), wall[i]);
        bench::report(
            (QByteArrayLiteral("  ") + launches[i].first + ", processor time").constData(), cpu[i]);
    }
    return 0;
}

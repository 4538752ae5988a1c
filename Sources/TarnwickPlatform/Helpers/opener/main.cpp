// tarnwick-open BUNDLE
// tarnwick-open -g BUNDLE --args ARGS...
//
// Starts the executable of the application bundle BUNDLE in a session of its own, with the
// given launch arguments, and returns without waiting for it. -g (open without bringing the
// application to the front) is accepted; the started application decides how it shows itself.

#include "TarnwickPlatform/Bundle.h"

#include <QFile>

#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Request {
    QString bundle;
    std::vector<std::string> arguments;
};

std::optional<Request> parse(int argc, char** argv) {
    if (argc == 2 && argv[1][0] != '-')
        return Request{QFile::decodeName(argv[1]), {}};
    if (argc < 4 || std::strcmp(argv[1], "-g") != 0 || std::strcmp(argv[3], "--args") != 0)
        return std::nullopt;
    return Request{QFile::decodeName(argv[2]), {argv + 4, argv + argc}};
}

int start(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int error =
        posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

} // namespace

int main(int argc, char** argv) {
    const auto request = parse(argc, argv);
    if (!request) {
        std::fputs("usage: tarnwick-open BUNDLE | tarnwick-open -g BUNDLE --args ARGS...\n",
                   stderr);
        return 2;
    }
    const auto bundle = tarnwick::Bundle::folder(request->bundle);
    if (!bundle) {
        std::fprintf(stderr, "tarnwick-open: not an application bundle: %s\n",
                     QFile::encodeName(request->bundle).constData());
        return 1;
    }
    const std::string program = QFile::encodeName(bundle->executablePath()).toStdString();
    if (const int error = start(program, request->arguments)) {
        std::fprintf(stderr, "tarnwick-open: %s: %s\n", program.c_str(), std::strerror(error));
        return 1;
    }
    return 0;
}

// The program a launcher, the autostart entry and a second launch start. It links nothing
// but the C++ runtime, so a second launch hands its reopen to the running copy and ends
// without loading the toolkit; when no copy answers it becomes the application by executing
// the desktop program beside it, which checks again under its lock.
#include "TarnwickApp/Shell/HandOverSocket.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace tarnwick;

constexpr std::string_view answer = "ok\n";
// Far longer than any activation token; the running copy refuses longer lines.
constexpr std::size_t longestToken = 512;

enum class HandOver { none, answered, silent };

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string ownDirectory() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return ".";
    return directoryOf(std::string(path, static_cast<std::size_t>(length)));
}

// A folder of this user's that nobody else may enter.
bool isPrivateFolder(const char* path) {
    struct stat info {};
    return path && *path && lstat(path, &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

// The reopen line, with the launch's activation token when it brought one that the running
// copy can take (printable, without spaces).
std::string reopenLine() {
    const char* token = std::getenv("XDG_ACTIVATION_TOKEN");
    if (!token || !*token)
        token = std::getenv("DESKTOP_STARTUP_ID");
    const std::string_view value = token ? token : "";
    const bool usable =
        !value.empty() && value.size() <= longestToken &&
        std::all_of(value.begin(), value.end(), [](char c) { return c > ' ' && c < 0x7f; });
    return usable ? "reopen " + std::string(value) + "\n" : std::string("reopen\n");
}

HandOver handOver(const char* runtime, bool background) {
    const int folder = open(runtime, O_PATH | O_DIRECTORY | O_CLOEXEC);
    const std::string address = HandOverSocket::address(runtime, folder);
    const int fd = address.empty() ? -1 : HandOverSocket::connectTo(address);
    // One listens whose queue stays full: it cannot take this launch.
    HandOver outcome = fd < 0 && errno == ETIMEDOUT ? HandOver::silent : HandOver::none;
    if (folder >= 0)
        close(folder);
    if (fd < 0)
        return outcome;
    outcome = background || HandOverSocket::handOver(fd, reopenLine(), answer) ==
                                HandOverSocket::Outcome::answered
                  ? HandOver::answered
                  : HandOver::silent;
    close(fd);
    return outcome;
}
bool backgroundLaunch(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--background") == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // Elsewhere the desktop program finds the running copy in its own private folder.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime)) {
        switch (handOver(runtime, backgroundLaunch(argc, argv))) {
        case HandOver::answered:
            return 0;
        case HandOver::silent:
            std::fprintf(stderr, "Project Tarnwick is already running but does not answer.\n");
            return 1;
        case HandOver::none:
            break;
        }
    }
    const std::string desktop = ownDirectory() + "/" TARNWICK_DESKTOP_PROGRAM;
    execv(desktop.c_str(), argv);
    std::fprintf(stderr, "Project Tarnwick could not start %s: %s\n", desktop.c_str(),
                 std::strerror(errno));
    return 1;
}

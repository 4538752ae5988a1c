#include "TarnwickCore/Bridge/ChildSpawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace tarnwick {

namespace {

constexpr int outputPipeSize = 1 << 20;

BridgeError systemFailure(int error) {
    return BridgeError::failed(QString::fromStdString(std::system_category().message(error)));
}

void check(int error) {
    if (error != 0)
        throw systemFailure(error);
}

Pipe makePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw BridgeError::failed(QStringLiteral("pipe: ") + QString::number(errno));
    return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

UniqueFd makeSignal() {
    const int fd = ::eventfd(0, EFD_CLOEXEC);
    if (fd < 0)
        throw BridgeError::failed(QStringLiteral("pipe: ") + QString::number(errno));
    return UniqueFd(fd);
}

// The descriptor under which the child holds the program file it was started from.
constexpr int programDescriptor = 3;
// The program file as the child sees it: the kernel starts what the descriptor holds.
const char* const programPath = "/proc/self/fd/3";

// The pipe ends on descriptors 0, 1 and 2, the program file (when given) on descriptor 3;
// every other descriptor closed.
class FileActions final {
public:
    FileActions(const ChildPipes& pipes, int program) {
        check(posix_spawn_file_actions_init(&actions_));
        check(posix_spawn_file_actions_adddup2(&actions_, pipes.in.read.get(), 0));
        check(posix_spawn_file_actions_adddup2(&actions_, pipes.out.write.get(), 1));
        check(posix_spawn_file_actions_adddup2(&actions_, pipes.err.write.get(), 2));
        // The copy stays open across the start: a script's interpreter opens it by name.
        if (program >= 0)
            check(posix_spawn_file_actions_adddup2(&actions_, program, programDescriptor));
        check(posix_spawn_file_actions_addclosefrom_np(
            &actions_, program >= 0 ? programDescriptor + 1 : programDescriptor));
    }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// A new process group led by the child, an empty signal mask and default handling for
// every signal that can have another.
class Attributes final {
public:
    Attributes() {
        check(posix_spawnattr_init(&attributes_));
        check(posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF |
                                                         POSIX_SPAWN_SETSIGMASK));
        check(posix_spawnattr_setpgroup(&attributes_, 0));
        sigset_t set;
        sigemptyset(&set);
        check(posix_spawnattr_setsigmask(&attributes_, &set));
        sigfillset(&set);
        sigdelset(&set, SIGKILL);
        sigdelset(&set, SIGSTOP);
        check(posix_spawnattr_setsigdefault(&attributes_, &set));
    }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    ~Attributes() { posix_spawnattr_destroy(&attributes_); }
    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

// Copied C strings ended by a null entry, as argv and envp want them.
class CStrings final {
public:
    explicit CStrings(QList<QByteArray> texts) : texts_(std::move(texts)) {
        for (QByteArray& text : texts_)
            pointers_.push_back(text.data());
        pointers_.push_back(nullptr);
    }
    char* const* get() const { return pointers_.data(); }

private:
    QList<QByteArray> texts_;
    std::vector<char*> pointers_;
};

CStrings argumentVector(const QStringList& arguments) {
    QList<QByteArray> texts;
    for (const QString& argument : arguments)
        texts.append(argument.toUtf8());
    return CStrings(std::move(texts));
}

// A reply of several megabytes then passes in a few pipe-fulls, each one wake-up of its
// reader; where the system refuses the size, the pipe keeps its own.
Pipe makeOutputPipe() {
    Pipe pipe = makePipe();
    ::fcntl(pipe.write.get(), F_SETPIPE_SZ, outputPipeSize);
    return pipe;
}

} // namespace

ChildPipes makePipes() {
    return {makePipe(), makeOutputPipe(), makePipe(), makeSignal()};
}

pid_t startProcess(const QStringList& arguments, const ChildEnvironment& env, ChildPipes& pipes,
                   int program) {
    const FileActions actions(pipes, program);
    const Attributes attributes;
    const CStrings argv = argumentVector(arguments);
    pid_t pid = 0;
    const char* const path = program >= 0 ? programPath : argv.get()[0];
    const int error =
        posix_spawn(&pid, path, actions.get(), attributes.get(), argv.get(), env.get());
    pipes.in.read.reset();
    pipes.out.write.reset();
    pipes.err.write.reset();
    if (error != 0)
        throw systemFailure(error);
    return pid;
}

} // namespace tarnwick

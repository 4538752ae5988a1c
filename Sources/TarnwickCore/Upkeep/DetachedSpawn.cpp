#include "TarnwickCore/Upkeep/RestartHelper.h"

#include <QFile>

#include <fcntl.h>
#include <spawn.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace tarnwick::RestartHelper {

namespace {

constexpr int lockDescriptor = 3;

// Owns the texts of an argument or environment vector for the length of one spawn.
class CStrings {
public:
    void add(const QString& text) { texts_.push_back(QFile::encodeName(text).toStdString()); }
    char* const* data() {
        pointers_.clear();
        for (auto& text : texts_)
            pointers_.push_back(text.data());
        pointers_.push_back(nullptr);
        return pointers_.data();
    }

private:
    std::vector<std::string> texts_;
    std::vector<char*> pointers_;
};

class FileActions {
public:
    explicit FileActions(std::optional<int> inherits) {
        posix_spawn_file_actions_init(&actions_);
        // dup2 onto itself clears close-on-exec, so the descriptor is inherited as it is.
        if (inherits)
            posix_spawn_file_actions_adddup2(&actions_, *inherits, lockDescriptor);
        posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclosefrom_np(&actions_,
                                                 inherits ? lockDescriptor + 1 : lockDescriptor);
    }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

class DetachedAttributes {
public:
    DetachedAttributes() {
        posix_spawnattr_init(&attributes_);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes_, &none);
        sigset_t all;
        sigfillset(&all);
        sigdelset(&all, SIGKILL);
        sigdelset(&all, SIGSTOP);
        posix_spawnattr_setsigdefault(&attributes_, &all);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                   POSIX_SPAWN_SETSIGDEF);
    }
    ~DetachedAttributes() { posix_spawnattr_destroy(&attributes_); }
    DetachedAttributes(const DetachedAttributes&) = delete;
    DetachedAttributes& operator=(const DetachedAttributes&) = delete;
    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

} // namespace

qint32 spawnDetached(const QStringList& argv, const TextMap& env, std::optional<int> inherits) {
    if (argv.isEmpty() || !argv.first().startsWith(QLatin1Char('/')))
        throw BridgeError::configuration();
    const FileActions actions(inherits);
    const DetachedAttributes attributes;
    CStrings arguments;
    for (const QString& argument : argv)
        arguments.add(argument);
    CStrings environment;
    for (auto entry = env.cbegin(); entry != env.cend(); ++entry)
        environment.add(entry.key() + QLatin1Char('=') + entry.value());

    pid_t pid = 0;
    const QByteArray program = QFile::encodeName(argv.first());
    const int error = posix_spawn(&pid, program.constData(), actions.get(), attributes.get(),
                                  arguments.data(), environment.data());
    if (error != 0)
        throw BridgeError::failed(QString::fromLocal8Bit(std::strerror(error)));
    return pid;
}

} // namespace tarnwick::RestartHelper

// The floor of the secret watch while the application idles: a plain program doing, every 5 s,
// only the work that one pass must do, by the shortest road. On the main loop's timer a pool
// thread checks that no file of the bundle changed (a status of each), starts the bundle's
// engine through the descriptor of the checked file with three pipes and its two output
// readers on threads of their own, hands it the list request and reaps it, then reads the
// phrase in two round trips to the keyring; the main loop gets the reply and the stage.
// Given a size in KiB it first makes that much memory resident, as large as the application.
//     watch-floor BUNDLE WORKSPACE [RESIDENT-KIB]
// glib's headers come before Qt's, whose keyword macros would otherwise break them.
#include <gio/gio.h>

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every entry under the folder, each given a status, as a check that nothing changed does.
int statusEach(int folder) {
    DIR* entries = ::fdopendir(folder);
    if (!entries) {
        ::close(folder);
        return 0;
    }
    int count = 0;
    while (const dirent* entry = ::readdir(entries)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat info;
        if (::fstatat(::dirfd(entries), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        ++count;
        if (S_ISDIR(info.st_mode))
            count += statusEach(
                ::openat(::dirfd(entries), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    ::closedir(entries);
    return count;
}

void drain(int fd, std::string& into) {
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        into.append(buffer, std::size_t(n));
    ::close(fd);
}

// The engine's reply to the list request, started from the descriptor of the file checked.
std::string listRequests(const std::string& engine, const std::string& workspace) {
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        std::abort();
    const int program = ::open(engine.c_str(), O_RDONLY | O_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_adddup2(&actions, program, 3);
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);
    const std::string home = "TARNWICK_HOME=" + workspace;
    const QByteArray user = "HOME=" + qgetenv("HOME");
    char* const argv[] = {const_cast<char*>(engine.c_str()), const_cast<char*>("full"),
                          const_cast<char*>("assistant"), const_cast<char*>("secret"), nullptr};
    char* const envp[] = {const_cast<char*>("PATH=/usr/bin:/bin:/usr/sbin:/sbin"),
                          const_cast<char*>("PYTHONNOUSERSITE=1"),
                          const_cast<char*>("PYTHONDONTWRITEBYTECODE=1"),
                          const_cast<char*>(user.constData()),
                          const_cast<char*>(home.c_str()),
                          nullptr};
    pid_t pid = 0;
    const int failed =
        program < 0 ? ENOENT : posix_spawn(&pid, "/proc/self/fd/3", &actions, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    for (const int fd : {program, in[0], out[1], err[1]})
        if (fd >= 0)
            ::close(fd);
    std::string reply, errors;
    std::thread outReader(drain, out[0], std::ref(reply));
    std::thread errReader(drain, err[0], std::ref(errors));
    const char request[] = R"({"op":"list"})";
    if (::write(in[1], request, sizeof request - 1) < 0)
        reply.clear();
    ::close(in[1]);
    int status = 0;
    if (failed == 0)
        ::waitpid(pid, &status, 0);
    outReader.join();
    errReader.join();
    return reply;
}

GVariant* call(GDBusConnection* bus, const char* path, const char* interface, const char* method,
               GVariant* parameters) {
    return g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", path, interface, method,
                                       parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                                       nullptr);
}

// The phrase's stage in two round trips: the item by its attributes in the default
// collection, then its secret, or the collection's lock when there is no item.
int phraseStage(GDBusConnection* bus, const char* session) {
    const char* collection = "/org/freedesktop/secrets/aliases/default";
    GVariantBuilder attributes;
    g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&attributes, "{ss}", "service", BUNDLE_ID ".secret-prompt-phrase");
    g_variant_builder_add(&attributes, "{ss}", "account", "phrase");
    g_variant_builder_add(&attributes, "{ss}", "xdg:schema", "org.tarnwick.GenericPassword");
    GVariant* found = call(bus, collection, "org.freedesktop.Secret.Collection", "SearchItems",
                           g_variant_new("(a{ss})", &attributes));
    if (!found)
        return -1;
    const gchar** items = nullptr;
    g_variant_get(found, "(^a&o)", &items);
    GVariant* second =
        items && *items
            ? call(bus, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "GetSecrets",
                   g_variant_new("(^aoo)", items, session))
            : call(bus, collection, "org.freedesktop.DBus.Properties", "Get",
                   g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"));
    const int stage = items && *items ? 1 : 0;
    g_free(items);
    g_variant_unref(found);
    if (!second)
        return -1;
    g_variant_unref(second);
    return stage;
}

struct Watch {
    std::string bundle, engine, workspace;
    GDBusConnection* bus = nullptr;
    std::string session = "/";
    std::string lastReply;
    int lastStage = -2;

    void pass() {
        QThreadPool::globalInstance()->start([this] {
            statusEach(::open(bundle.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            std::string reply = listRequests(engine, workspace);
            const int stage = bus ? phraseStage(bus, session.c_str()) : -1;
            QMetaObject::invokeMethod(qApp, [this, reply = std::move(reply), stage] {
                if (reply != lastReply || stage != lastStage) {
                    lastReply = reply;
                    lastStage = stage;
                }
                QTimer::singleShot(5000, qApp, [this] { pass(); });
            });
        });
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    // An engine that could not start leaves its request nowhere to go: a failed write, not an end.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<char> resident(argc > 3 ? std::size_t(std::atoll(argv[3])) * 1024 : 0);
    std::memset(resident.data(), 1, resident.size());
    Watch watch;
    watch.bundle = argv[1];
    watch.engine = watch.bundle + "/Contents/Resources/engine/bin/project-tarnwick";
    watch.workspace = argv[2];
    watch.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (watch.bus) {
        if (GVariant* opened =
                call(watch.bus, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
                     "OpenSession", g_variant_new("(sv)", "plain", g_variant_new_string("")))) {
            GVariant* output = nullptr;
            const gchar* path = nullptr;
            g_variant_get(opened, "(v&o)", &output, &path);
            watch.session = path;
            g_variant_unref(output);
            g_variant_unref(opened);
        }
    }
    watch.pass();
    return QCoreApplication::exec();
}

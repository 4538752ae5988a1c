#include "ToolSupport.h"

#include <QProcess>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace tarnwick::testing {
namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

std::string line(const std::string& json) {
    return json + '\n';
}

// Pieces of a binary property list whose offsets and references are four bytes wide.
std::string reference(std::uint32_t index) {
    return {char(index >> 24), char(index >> 16), char(index >> 8), char(index)};
}

std::string ascii(const std::string& value) {
    return std::string{char(0x5F), char(0x10), char(value.size())} + value;
}

// An array of the references, or a dictionary of keys and then values.
std::string container(char marker, const std::vector<std::uint32_t>& references) {
    const std::size_t count = marker == char(0xD0) ? references.size() / 2 : references.size();
    std::string object(1, char(marker | char(count)));
    for (const std::uint32_t index : references) {
        object += reference(index);
    }
    return object;
}

// The objects in order, the first at the top.
std::string binaryList(const std::vector<std::string>& objects) {
    std::string bytes = "bplist00";
    std::string table;
    for (const std::string& object : objects) {
        table += reference(std::uint32_t(bytes.size()));
        bytes += object;
    }
    const std::size_t tableAt = bytes.size();
    bytes += table + std::string(6, '\0') + char(4) + char(4);
    for (const std::uint64_t field :
         {std::uint64_t(objects.size()), std::uint64_t(0), std::uint64_t(tableAt)}) {
        bytes += reference(std::uint32_t(field >> 32)) + reference(std::uint32_t(field));
    }
    return bytes;
}

// An identifier and, under a second key, arrays nested to the given depth, each holding the
// next one the given number of times.
std::string nestedList(const std::string& identifier, std::uint32_t depth, std::uint32_t copies) {
    std::vector<std::string> objects = {container(char(0xD0), {1, 2, 3, 4}),
                                        ascii("CFBundleIdentifier"), ascii("Nested"),
                                        ascii(identifier)};
    for (std::uint32_t level = 0; level < depth; ++level) {
        const std::uint32_t next = std::uint32_t(objects.size()) + 1;
        objects.push_back(container(char(0xA0), std::vector<std::uint32_t>(copies, next)));
    }
    objects.push_back(container(char(0xA0), {}));
    return binaryList(objects);
}

class InstalledApp : public ::testing::Test {
protected:
    void SetUp() override {
        bundle_ = home_.applications() + "/Demo.app";
        makeBundle(bundle_, id_);
    }

    void TearDown() override {
        for (const pid_t pid : opened_) {
            kill(pid, SIGKILL);
        }
        for (auto& process : started_) {
            process->kill();
            process->waitForFinished();
        }
    }

    ToolRun tool(const QStringList& args) { return runTool(args, home_.environment()); }

    QProcess& start(const std::string& program, const QStringList& args = {}) {
        auto& process = started_.emplace_back(std::make_unique<QProcess>());
        process->setProcessEnvironment(home_.environment());
        process->start(text(program), args);
        EXPECT_TRUE(process->waitForStarted());
        // Started once the stand-in has written its report; /bin/sleep once it runs.
        EXPECT_TRUE(eventually([&] {
            std::error_code error;
            const std::string exe = "/proc/" + std::to_string(process->processId()) + "/exe";
            return std::filesystem::read_symlink(exe, error) == program;
        }));
        return *process;
    }

    std::string pidOf(const QProcess& process) { return std::to_string(process.processId()); }

    std::string ready(const std::string& pid) {
        return line(R"({"active":false,"bundleId":")" + id_ +
                    R"(","hidden":false,"inputIdleSeconds":0,"pid":)" + pid +
                    R"(,"state":"ready","windows":0})");
    }

    TestHome home_;
    // Running applications are seen system-wide, so tests running side by side must not
    // share an identifier.
    const std::string id_ = "org.example.demo" + std::to_string(getpid());
    std::string bundle_;
    std::vector<pid_t> opened_;
    std::vector<std::unique_ptr<QProcess>> started_;
};

TEST_F(InstalledApp, StoppedThenOpenedInTheBackgroundThenReady) {
    EXPECT_EQ(tool({"status", text(bundle_)}).out,
              line(R"({"bundleId":")" + id_ + R"(","state":"stopped"})"));

    const ToolRun opened = tool({"open", text(bundle_), "--background"});
    EXPECT_EQ(opened.status, 0);
    EXPECT_EQ(opened.err, "");
    const std::string prefix = R"({"bundleId":")" + id_ + R"(","pid":)";
    ASSERT_TRUE(opened.out.starts_with(prefix)) << opened.out;
    const std::string pid =
        opened.out.substr(prefix.size(), opened.out.find(',', prefix.size()) - prefix.size());
    opened_.push_back(std::stoi(pid));
    EXPECT_EQ(opened.out, line(prefix + pid + R"(,"state":"accepted_by_os"})"));

    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(home_.reportFile()); }));
    EXPECT_EQ(fileText(home_.reportFile()),
              "pid " + pid + "\nsession " + pid + "\ncwd /\nfds 0 1 2 \narg --background\n");
    // Its standard streams are not the tool's pipes, which the caller reads to their end.
    for (const char* fd : {"0", "1", "2"}) {
        EXPECT_EQ(std::filesystem::read_symlink("/proc/" + pid + "/fd/" + fd).string(), "/dev/null")
            << fd;
    }

    const ToolRun status =
        tool({"status", text(home_.applications() + "/../Applications/Demo.app/")});
    EXPECT_EQ(status.status, 0);
    EXPECT_EQ(status.out, ready(pid));

    std::filesystem::remove(home_.reportFile());
    EXPECT_EQ(tool({"open", text(bundle_)}).out, ready(pid));
    EXPECT_FALSE(std::filesystem::exists(home_.reportFile()));
}

TEST_F(InstalledApp, OpenWithoutBackgroundPassesNoArguments) {
    const ToolRun opened = tool({"open", text(bundle_)});
    ASSERT_EQ(opened.status, 0);
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(home_.reportFile()); }));
    const std::string report = fileText(home_.reportFile());
    opened_.push_back(std::stoi(report.substr(4)));
    EXPECT_EQ(report.find("arg "), std::string::npos) << report;
}

TEST_F(InstalledApp, ACopyRunningElsewhereIsAnIdentityMismatch) {
    const std::string copy = home_.applications() + "/Copy.app";
    makeBundle(copy, id_);
    const QProcess& running = start(bundleExecutablePath(copy));
    for (const char* command : {"status", "open"}) {
        const ToolRun run = tool({QString::fromUtf8(command), text(bundle_)});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, line(R"({"state":"identity_mismatch"})"));
    }
    EXPECT_EQ(tool({"status", text(copy)}).out, ready(pidOf(running)));
}

TEST_F(InstalledApp, AHelperStartedByTheApplicationIsNotAnotherApplication) {
    const std::string helper = bundle_ + "/Contents/bin/helper";
    std::filesystem::copy_file("/bin/sleep", helper);
    std::filesystem::copy_file("/bin/sh", bundle_ + "/Contents/bin/sh");
    std::filesystem::permissions(bundle_ + "/Contents/bin/sh", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    auto& shell = started_.emplace_back(std::make_unique<QProcess>());
    shell->start(text(bundle_ + "/Contents/bin/sh"), {"-c", text(helper + " 600; :")});
    ASSERT_TRUE(shell->waitForStarted());
    ASSERT_TRUE(eventually([&] { return system(("pgrep -f '^" + helper + "'").c_str()) == 0; }));
    EXPECT_EQ(tool({"status", text(bundle_)}).out, ready(pidOf(*shell)));
    system(("pkill -f '^" + helper + "'").c_str());
}

TEST_F(InstalledApp, RefusalsNameTheirState) {
    makeBundle(home_.applications() + "/Upper.APP", "org.example.upper");
    makeBundle(home_.applications() + "/Nameless.app", "");
    makeBundle(home_.path() + "/Elsewhere/Demo.app", id_);
    makeBundle(home_.applications() + "/Garbled.app", id_);
    std::ofstream(home_.applications() + "/Garbled.app/Contents/Info.plist") << "<plist><dict>";
    makeBundle(home_.applications() + "/Piped.app", id_);
    std::filesystem::remove(home_.applications() + "/Piped.app/Contents/Info.plist");
    ASSERT_EQ(mkfifo((home_.applications() + "/Piped.app/Contents/Info.plist").c_str(), 0600), 0);
    const std::string notInstalled = line(R"({"state":"not_installed"})");
    const std::string invalid = line(R"({"state":"invalid_argument"})");
    const std::vector<std::pair<QStringList, std::string>> cases = {
        {{"status", text(home_.applications())}, notInstalled},
        {{"status", text(home_.applications() + "/")}, notInstalled},
        {{"status", text(home_.applications() + "/Upper.APP")}, notInstalled},
        {{"status", text(home_.applications() + "/Nameless.app")}, notInstalled},
        {{"status", text(home_.applications() + "/Missing.app")}, notInstalled},
        {{"status", text(home_.applications() + "/Garbled.app")}, notInstalled},
        {{"open", text(home_.applications() + "/Piped.app")}, notInstalled},
        {{"open", text(home_.path() + "/Elsewhere/Demo.app")}, notInstalled},
        {{"status", text(home_.path() + "/Applications/../Elsewhere/Demo.app")}, notInstalled},
        {{"status", "/Applications"}, notInstalled},
        {{"status", "relative/Demo.app"}, notInstalled},
        {{}, invalid},
        {{"status"}, invalid},
        {{"status", text(bundle_), text(bundle_)}, invalid},
        {{"--version", "x"}, invalid},
        {{"open", text(bundle_), "--Background"}, invalid},
        {{"quit", text(bundle_), "12ab"}, line(R"({"state":"identity_mismatch"})")},
    };
    for (const auto& [args, expected] : cases) {
        const ToolRun run = tool(args);
        EXPECT_EQ(run.status, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(run.out, expected) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(tool({"--version"}).out, line(R"({"state":"version","version":"2c5b06921f853259"})"));
}

// The property-list library would copy a shared object once for every reference to it and
// recurse once for every level, so such an Info.plist must be refused before it is parsed.
TEST_F(InstalledApp, InfoListsBeyondTheBoundsAreNotInstalled) {
    const std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t, std::string>> cases = {
        {"Flat", 0, 0, line(R"({"bundleId":"org.example.listed","state":"stopped"})")},
        {"Shared", 64, 2, line(R"({"state":"not_installed"})")},
        {"Deep", 100'000, 1, line(R"({"state":"not_installed"})")},
    };
    for (const auto& [name, depth, copies, expected] : cases) {
        const std::string bundle = home_.applications() + "/" + name + ".app";
        makeBundle(bundle, "");
        std::ofstream(bundle + "/Contents/Info.plist", std::ios::binary)
            << nestedList("org.example.listed", depth, copies);
        const ToolRun run = tool({"status", text(bundle)});
        EXPECT_EQ(run.out, expected) << name;
        EXPECT_EQ(run.err, "") << name;
    }
}

TEST_F(InstalledApp, OpenThatCannotStartTheExecutableReportsDeliveryUnknown) {
    makeBundle(home_.applications() + "/Hollow.app", "org.example.hollow", "");
    makeBundle(home_.applications() + "/Escaping.app", "org.example.escaping", "../../../demo");
    for (const char* name : {"/Hollow.app", "/Escaping.app"}) {
        const ToolRun run = tool({"open", text(home_.applications() + name)});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, line(R"({"state":"delivery_unknown"})"));
    }
}

TEST_F(InstalledApp, QuitSignalsOnlyAMatchingApplication) {
    QProcess& app = start(bundleExecutablePath(bundle_));
    const QProcess& foreign = start("/usr/bin/sleep", {"600"});
    const std::string mismatch = line(R"({"state":"identity_mismatch"})");
    for (const std::string& pid : {pidOf(foreign), std::string("0"), std::string("-1"),
                                   "-" + pidOf(app), std::string("+"), std::string("")}) {
        const ToolRun run = tool({"quit", text(bundle_), text(pid)});
        EXPECT_EQ(run.status, 2) << pid;
        EXPECT_EQ(run.out, mismatch) << pid;
    }
    EXPECT_EQ(tool({"quit", text(home_.applications() + "/Other.app"), text(pidOf(app))}).out,
              mismatch);
    EXPECT_EQ(app.state(), QProcess::Running);

    const ToolRun run = tool({"quit", text(bundle_ + "/"), text("+" + pidOf(app))});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, line(R"({"pid":)" + pidOf(app) + R"(,"state":"quit_requested"})"));
    ASSERT_TRUE(app.waitForFinished(20000));
    EXPECT_EQ(app.exitStatus(), QProcess::CrashExit);
}

// The system folder is only used when the test may write there, with one uniquely named
// bundle that it removes again.
TEST(SystemApplications, BundlesInTheSystemFolderAreInstalled) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs a writable /Applications";
    }
    const bool created = std::filesystem::create_directory("/Applications");
    const std::string name = "AppwardenTest-" + std::to_string(getpid());
    const std::string bundle = "/Applications/" + name + ".app";
    makeBundle(bundle, "org.example.system");
    makeBundle("/Applications/" + name + ".APP", "org.example.system");
    TestHome home;
    const ToolRun plain = runTool({"status", text(bundle)}, home.environment());
    const ToolRun climbing = runTool(
        {"status", text("/Applications/../Applications/" + name + ".app")}, home.environment());
    const ToolRun upper =
        runTool({"status", text("/Applications/" + name + ".APP")}, home.environment());
    std::filesystem::remove_all(bundle);
    std::filesystem::remove_all("/Applications/" + name + ".APP");
    if (created) {
        // Left in place while a run of the tests beside this one still keeps a bundle there.
        std::error_code inUse;
        std::filesystem::remove("/Applications", inUse);
    }
    const std::string stopped = line(R"({"bundleId":"org.example.system","state":"stopped"})");
    EXPECT_EQ(plain.out, stopped);
    EXPECT_EQ(climbing.out, stopped);
    EXPECT_EQ(upper.out, line(R"({"state":"not_installed"})"));
}

} // namespace
} // namespace tarnwick::testing

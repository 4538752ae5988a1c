#include "TarnwickCore/Dashboard/Navigation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tarnwick::ChallengeAnswer;
using tarnwick::DashboardOrigin;
using tarnwick::NavigationDecision;

namespace {

QString text(const char* s) {
    return QString::fromUtf8(s);
}

QUrl url(const char* s) {
    return QUrl(text(s));
}

const char* const livePage = "http://127.0.0.1:8765/dashboard/index.html";

DashboardOrigin liveOrigin() {
    return *DashboardOrigin::live(text(livePage));
}

DashboardOrigin savedOrigin() {
    return *DashboardOrigin::files(text("/ws/site/index.html"), text("/ws"));
}

struct Decision {
    const char* url;
    NavigationDecision expected;
};

void expectDecisions(const DashboardOrigin& origin, std::initializer_list<Decision> cases) {
    for (const auto& c : cases)
        EXPECT_EQ(origin.decide(url(c.url)), c.expected) << c.url;
}

} // namespace

TEST(DashboardOrigin, LiveAcceptsOnlyTheServedPage) {
    struct Case {
        const char* url;
        bool accepted;
    };
    const Case cases[] = {
        {livePage, true},
        {"http://127.0.0.1:1/dashboard/index.html?lang=ru#top", true},
        {"http://localhost:8765/dashboard/index.html", false},
        {"http://127.1:8765/dashboard/index.html", false},
        {"http://0x7f.0.0.1:8765/dashboard/index.html", false},
        {"http://%31%32%37.0.0.1:8765/dashboard/index.html", false},
        {"http://127.0.0.1.:8765/dashboard/index.html", false},
        {"http://127.0.0.1:8765@evil.example:80/dashboard/index.html", false},
        {"http://127.0.0.1/dashboard/index.html", false},
        {"http://127.0.0.1:/dashboard/index.html", false},
        {"https://127.0.0.1:8765/dashboard/index.html", false},
        {"HTTP://127.0.0.1:8765/dashboard/index.html", false},
        {"Http://127.0.0.1:8765/dashboard/index.html", false},
        {"http://me@127.0.0.1:8765/dashboard/index.html", false},
        {"http://me:secret@127.0.0.1:8765/dashboard/index.html", false},
        {"http://:secret@127.0.0.1:8765/dashboard/index.html", false},
        {"http://@127.0.0.1:8765/dashboard/index.html", false},
        {"http://127.0.0.1:8765/dashboard/", false},
        {"http://127.0.0.1:8765/dashboard/index.htm", false},
        {"http://127.0.0.1:99999/dashboard/index.html", false},
        {"http://127.0.0.1:0/dashboard/index.html", false},
        {"", false},
        {"not a url", false},
    };
    for (const auto& c : cases) {
        const auto origin = DashboardOrigin::live(text(c.url));
        EXPECT_EQ(origin.has_value(), c.accepted) << c.url;
        if (origin) {
            EXPECT_EQ(origin->base(), url(c.url));
            EXPECT_TRUE(origin->isLive());
        }
    }
}

TEST(DashboardOrigin, FilesAcceptsOnlyAnIndexInsideTheWorkspace) {
    struct Case {
        const char* path;
        const char* workspace;
        const char* base; // nullptr when refused
    };
    const Case cases[] = {
        {"/ws/site/index.html", "/ws", "file:///ws/site/index.html"},
        {"/ws/./site/../index.html", "/ws/", "file:///ws/index.html"},
        {"/ws/a b#c/index.html", "/ws", "file:///ws/a%20b%23c/index.html"},
        {"/other/../ws/index.html", "/x/../ws", "file:///ws/index.html"},
        {"ws/index.html", "/ws", nullptr},
        {"/ws/index.html", "ws", nullptr},
        {"/ws/index.html", "", nullptr},
        {"/ws/../etc/index.html", "/ws", nullptr},
        {"/ws/site/../../index.html", "/ws", nullptr},
        {"/ws-other/index.html", "/ws", nullptr},
        {"/wsx/index.html", "/ws", nullptr},
        {"/ws/site/page.html", "/ws", nullptr},
        {"/ws/site/INDEX.html", "/ws", nullptr},
        {"/ws/site/index.html/", "/ws", "file:///ws/site/index.html"},
        {"/ws", "/ws", nullptr},
    };
    for (const auto& c : cases) {
        const auto origin = DashboardOrigin::files(text(c.path), text(c.workspace));
        ASSERT_EQ(origin.has_value(), c.base != nullptr) << c.path << " in " << c.workspace;
        if (origin) {
            EXPECT_EQ(origin->base(), url(c.base)) << c.path;
            EXPECT_FALSE(origin->isLive());
        }
    }
}

TEST(DashboardOrigin, OriginsAreEqualByBase) {
    EXPECT_EQ(liveOrigin(), liveOrigin());
    EXPECT_EQ(savedOrigin(),
              *DashboardOrigin::files(text("/ws/x/../site/index.html"), text("/ws")));
    EXPECT_NE(liveOrigin(), savedOrigin());
    EXPECT_EQ(savedOrigin().directory(), url("file:///ws/site/"));
}

TEST(DashboardOrigin, LiveOriginDecisions) {
    expectDecisions(liveOrigin(),
                    {
                        {"http://127.0.0.1:8765/", NavigationDecision::allow},
                        {"http://127.0.0.1:8765/any/path?q=1#f", NavigationDecision::allow},
                        {"HTTP://127.0.0.1:8765/x", NavigationDecision::allow},
                        {"about:blank", NavigationDecision::allow},
                        {"ABOUT:blank", NavigationDecision::allow},
                        {"http://127.0.0.1:8766/", NavigationDecision::openExternally},
                        {"http://127.0.0.1/", NavigationDecision::openExternally},
                        {"http://localhost:8765/", NavigationDecision::openExternally},
                        {"http://me@127.0.0.1:8765/x", NavigationDecision::openExternally},
                        {"http://:pw@127.0.0.1:8765/x", NavigationDecision::openExternally},
                        {"https://127.0.0.1:8765/", NavigationDecision::openExternally},
                        {"https://example.org/", NavigationDecision::openExternally},
                        {"mailto:someone@example.org", NavigationDecision::openExternally},
                        {"file:///ws/site/index.html", NavigationDecision::deny},
                        {"javascript:alert(1)", NavigationDecision::deny},
                        {"data:text/html,hi", NavigationDecision::deny},
                        {"relative/path", NavigationDecision::deny},
                    });
}

TEST(DashboardOrigin, SavedOriginDecisions) {
    expectDecisions(savedOrigin(),
                    {
                        {"file:///ws/site/index.html", NavigationDecision::allow},
                        {"file:///ws/site/pages/a.html?x#y", NavigationDecision::allow},
                        {"FILE:///ws/site/other.html", NavigationDecision::allow},
                        {"file:///ws/site/./b/../c.html", NavigationDecision::allow},
                        {"about:blank", NavigationDecision::allow},
                        {"file:///ws/site", NavigationDecision::deny},
                        {"file:///ws/site/", NavigationDecision::deny},
                        {"file:///ws/other.html", NavigationDecision::deny},
                        {"file:///ws/sitex/index.html", NavigationDecision::deny},
                        {"file:///ws/site/../secret", NavigationDecision::deny},
                        {"file:///ws/site/%2e%2e/secret", NavigationDecision::deny},
                        {"file:///ws/site/a%2F..%2F..%2Fsecret", NavigationDecision::deny},
                        {"file:///etc/passwd", NavigationDecision::deny},
                        {"file://host/ws/site/index.html", NavigationDecision::deny},
                        {"file:", NavigationDecision::deny},
                        {"file:relative/a.html", NavigationDecision::deny},
                        {"file:///ws/site/..%00/secret", NavigationDecision::deny},
                        {"file:///ws/site/a.html%00.png", NavigationDecision::deny},
                        {"http://127.0.0.1:8765/", NavigationDecision::openExternally},
                        {"https://example.org/", NavigationDecision::openExternally},
                        {"javascript:alert(1)", NavigationDecision::deny},
                    });
}

// A workspace on disk whose saved pages hold a link that leads out of their folder, reached
// through a link to the workspace itself.
class LinkedWorkspace : public testing::Test {
protected:
    LinkedWorkspace() {
        const QDir root(scratch.path());
        root.mkpath(QStringLiteral("ws/site/pages"));
        root.mkpath(QStringLiteral("outside"));
        for (const char* file : {"ws/site/index.html", "ws/site/pages/a.html", "outside/x.html"})
            QFile(root.filePath(text(file))).open(QIODevice::WriteOnly);
        QFile::link(root.filePath(QStringLiteral("outside")),
                    root.filePath(QStringLiteral("ws/site/out")));
        QFile::link(root.filePath(QStringLiteral("outside")),
                    root.filePath(QStringLiteral("ws/elsewhere")));
        QFile::link(root.filePath(QStringLiteral("ws")), root.filePath(QStringLiteral("via")));
    }

    QString path(const char* relative) const { return scratch.filePath(text(relative)); }
    QUrl fileUrl(const char* relative) const { return QUrl::fromLocalFile(path(relative)); }

    QTemporaryDir scratch;
};

TEST_F(LinkedWorkspace, AWorkspaceLinkLeadingOutIsNoSavedPage) {
    EXPECT_TRUE(DashboardOrigin::files(path("ws/site/index.html"), path("ws")));
    EXPECT_TRUE(DashboardOrigin::files(path("via/site/index.html"), path("via")));
    EXPECT_FALSE(DashboardOrigin::files(path("ws/elsewhere/index.html"), path("ws")));
    EXPECT_FALSE(DashboardOrigin::files(path("ws/site/out/index.html"), path("ws")));
}

TEST_F(LinkedWorkspace, LinksAreFollowedBeforeTheFolderIsCompared) {
    for (const char* workspace : {"ws", "via"}) {
        const QString page = path(workspace) + QStringLiteral("/site/index.html");
        const DashboardOrigin origin = *DashboardOrigin::files(page, path(workspace));
        const struct {
            const char* relative;
            NavigationDecision expected;
        } cases[] = {
            {"ws/site/pages/a.html", NavigationDecision::allow},
            {"via/site/pages/a.html", NavigationDecision::allow},
            {"ws/site/pages/new.html", NavigationDecision::allow},
            {"ws/site/out/x.html", NavigationDecision::deny},
            {"ws/site/out/missing.html", NavigationDecision::deny},
            {"outside/x.html", NavigationDecision::deny},
        };
        for (const auto& c : cases)
            EXPECT_EQ(origin.decide(fileUrl(c.relative)), c.expected)
                << c.relative << " from " << workspace;
    }
}

TEST(DashboardOrigin, OnlyServerTrustChallengesArePerformed) {
    EXPECT_EQ(DashboardOrigin::challenge(DashboardOrigin::serverTrust),
              ChallengeAnswer::performDefault);
    for (const char* method : {"password", "client-certificate", "", "Server-Trust"})
        EXPECT_EQ(DashboardOrigin::challenge(text(method)), ChallengeAnswer::cancel) << method;
}

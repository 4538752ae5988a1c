#include "TarnwickCore/Secrets/KeychainPhraseStore.h"
#include "TarnwickPlatform/SecretServiceKeychain.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>

using tarnwick::KeychainPhraseStore;
using tarnwick::PhraseStoreError;
using tarnwick::SecretServiceKeychain;
namespace KeychainKey = tarnwick::KeychainKey;

namespace {

// These tests need the private session bus and unlocked keyring of scripts/in-test-session.
bool inTestSession() {
    return qEnvironmentVariableIsSet("TARNWICK_TEST_KEYRING");
}

// Calls the Secret Service over D-Bus from another program; its reply, or nothing on failure.
std::optional<QString> secretService(const QString& objectPath, const QString& method,
                                     const QStringList& arguments = {}) {
    QProcess gdbus;
    gdbus.start(QStringLiteral("gdbus"),
                QStringList{QStringLiteral("call"), QStringLiteral("--session"),
                            QStringLiteral("--dest"), QStringLiteral("org.freedesktop.secrets"),
                            QStringLiteral("--object-path"), objectPath, QStringLiteral("--method"),
                            method} +
                    arguments);
    if (!gdbus.waitForFinished() || gdbus.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(gdbus.readAllStandardOutput());
}

// The items the Secret Service holds for the phrase.
std::optional<QStringList> storedItemPaths() {
    const std::optional<QString> reply =
        secretService(QStringLiteral("/org/freedesktop/secrets"),
                      QStringLiteral("org.freedesktop.Secret.Service.SearchItems"),
                      {QStringLiteral("{'service': '%1', 'account': 'phrase'}")
                           .arg(KeychainPhraseStore::service)});
    if (!reply)
        return std::nullopt;
    QStringList paths;
    for (const QRegularExpressionMatch& match :
         QRegularExpression(QStringLiteral("/org/freedesktop/secrets/[^']+")).globalMatch(*reply))
        paths.append(match.captured());
    return paths;
}

int storedItems() {
    const std::optional<QStringList> paths = storedItemPaths();
    return paths ? int(paths->size()) : -1;
}

// What an earlier run in the same session left in the keyring.
void removeStoredItems() {
    for (const QString& path : storedItemPaths().value_or(QStringList()))
        secretService(path, QStringLiteral("org.freedesktop.Secret.Item.Delete"));
}

void expectUnavailable(const std::function<void()>& call) {
    try {
        call();
        ADD_FAILURE() << "no error";
    } catch (const PhraseStoreError& error) {
        EXPECT_EQ(error, PhraseStoreError::unavailable());
    }
}

} // namespace

// One scenario in one process: the item is shared by every step.
TEST(KeychainSecretService, ReadWriteUpdate) {
    if (!inTestSession())
        GTEST_SKIP() << "run through scripts/in-test-session";
    removeStoredItems();
    KeychainPhraseStore store;
    EXPECT_EQ(store.read(), std::nullopt);

    store.write(QStringLiteral("blue sky \U0001F30A"));
    EXPECT_EQ(store.read(), QStringLiteral("blue sky \U0001F30A"));
    EXPECT_EQ(storedItems(), 1);

    store.write(QStringLiteral("green field"));
    EXPECT_EQ(store.read(), QStringLiteral("green field"));
    EXPECT_EQ(storedItems(), 1);

    SecretServiceKeychain keychain;
    EXPECT_EQ(keychain.update(KeychainPhraseStore::query(),
                              {{KeychainKey::valueData, QByteArray("\xc3\x28 bad")}}),
              0);
    EXPECT_EQ(store.read(), std::nullopt);
    store.write(QStringLiteral("after bad bytes"));
    EXPECT_EQ(store.read(), QStringLiteral("after bad bytes"));
    EXPECT_EQ(storedItems(), 1);
}

TEST(KeychainSecretService, NoSessionBusIsUnavailable) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // The child re-runs this test alone, so no connection to a bus was made before.
    EXPECT_EXIT(
        {
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
            qunsetenv("DISPLAY");
            qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
            KeychainPhraseStore store;
            int outcome = 1;
            try {
                store.read();
            } catch (const PhraseStoreError& error) {
                outcome = error == PhraseStoreError::unavailable() ? 0 : 2;
            }
            try {
                store.write(QStringLiteral("blue sky"));
                outcome += 10;
            } catch (const PhraseStoreError& error) {
                outcome += error == PhraseStoreError::unavailable() ? 0 : 20;
            }
            std::exit(outcome);
        },
        testing::ExitedWithCode(0), "");
}

// A keyring that was never unlocked has no default collection to keep the phrase in. The test
// runs itself again on a bus of its own with such a keyring.
TEST(KeychainSecretService, NoDefaultCollectionIsUnavailable) {
    if (qEnvironmentVariableIsSet("TARNWICK_TEST_BARE_KEYRING")) {
        KeychainPhraseStore store;
        expectUnavailable([&] { store.read(); });
        expectUnavailable([&] { store.write(QStringLiteral("blue sky")); });
        return;
    }
    if (!inTestSession())
        GTEST_SKIP() << "run through scripts/in-test-session";
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QDir folder(scratch.path());
    ASSERT_TRUE(folder.mkpath(QStringLiteral("home")) && folder.mkpath(QStringLiteral("data")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), folder.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch.path());
    environment.insert(QStringLiteral("TARNWICK_TEST_BARE_KEYRING"), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("dbus-run-session"),
                {QStringLiteral("--"), QStringLiteral("bash"), QStringLiteral("-c"),
                 QStringLiteral("gnome-keyring-daemon --start --components=secrets >/dev/null "
                                "2>&1; exec \"$@\""),
                 QStringLiteral("bash"), QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=KeychainSecretService."
                                "NoDefaultCollectionIsUnavailable")});
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

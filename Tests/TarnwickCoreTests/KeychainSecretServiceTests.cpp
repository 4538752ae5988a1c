// glib's headers come before Qt's, whose keyword macros would otherwise break them.
#include <libsecret/secret.h>

#include "TarnwickCore/Secrets/KeychainPhraseStore.h"
#include "TarnwickCore/Secrets/SecretPromptStage.h"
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
using tarnwick::SecretPromptStage;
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

// An item with the phrase's attributes in the service's session collection, where the
// application never puts it.
void storeInSessionCollection(const char* value) {
    SecretSchema schema{};
    schema.name = "org.tarnwick.GenericPassword";
    schema.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    GError* error = nullptr;
    const bool stored = secret_password_store_sync(
        &schema, SECRET_COLLECTION_SESSION, "elsewhere", value, nullptr, &error, "service",
        KeychainPhraseStore::service.toUtf8().constData(), "account", "phrase", nullptr);
    EXPECT_TRUE(stored);
    EXPECT_EQ(error, nullptr);
    g_clear_error(&error);
}

// What an earlier run in the same session left in the keyring.
void removeStoredItems() {
    for (const QString& path : storedItemPaths().value_or(QStringList()))
        secretService(path, QStringLiteral("org.freedesktop.Secret.Item.Delete"));
}

void expectError(const PhraseStoreError& expected, const std::function<void()>& call) {
    try {
        call();
        ADD_FAILURE() << "no error";
    } catch (const PhraseStoreError& error) {
        EXPECT_EQ(error, expected);
    }
}

void expectUnavailable(const std::function<void()>& call) {
    expectError(PhraseStoreError::unavailable(), call);
}

// Runs this test program again, with only the named test, on a session bus of its own whose
// keyring daemon `keyringStart` starts; the outcome of that run.
void runInOwnSession(const QString& test, const QString& marker, const QString& keyringStart) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QDir folder(scratch.path());
    ASSERT_TRUE(folder.mkpath(QStringLiteral("home")) && folder.mkpath(QStringLiteral("data")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), folder.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch.path());
    environment.insert(marker, QStringLiteral("1"));
    // No display: nobody could answer an unlock prompt there.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("dbus-run-session"),
                {QStringLiteral("--"), QStringLiteral("bash"), QStringLiteral("-c"),
                 keyringStart + QStringLiteral(" >/dev/null 2>&1; exec \"$@\""),
                 QStringLiteral("bash"), QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=KeychainSecretService.") + test});
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

const QString loginCollection = QStringLiteral("/org/freedesktop/secrets/collection/login");

bool collectionLocked() {
    const std::optional<QString> reply = secretService(
        loginCollection, QStringLiteral("org.freedesktop.DBus.Properties.Get"),
        {QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked")});
    return reply && reply->contains(QStringLiteral("true"));
}

// Watches the session bus for the calls that ask the person to unlock the keyring.
class UnlockWatch {
public:
    UnlockWatch() {
        monitor_.setProcessChannelMode(QProcess::MergedChannels);
        monitor_.start(QStringLiteral("dbus-monitor"),
                       {QStringLiteral("--session"),
                        QStringLiteral("type=method_call,member=Unlock"),
                        QStringLiteral("type=method_call,interface=org.freedesktop.Secret.Prompt"),
                        QStringLiteral("type=method_call,member=Ping")});
        // The monitor is in place once the bus has told it that it lost its own name.
        waitForOutput(QStringLiteral("member=NameLost"));
    }
    ~UnlockWatch() {
        monitor_.kill();
        monitor_.waitForFinished();
    }

    // Whether anything asked to unlock before a call made now came through.
    bool unlockAsked() {
        QProcess::execute(QStringLiteral("gdbus"),
                          {QStringLiteral("call"), QStringLiteral("--session"),
                           QStringLiteral("--dest"), QStringLiteral("org.freedesktop.DBus"),
                           QStringLiteral("--object-path"), QStringLiteral("/org/freedesktop/DBus"),
                           QStringLiteral("--method"),
                           QStringLiteral("org.freedesktop.DBus.Peer.Ping")});
        waitForOutput(QStringLiteral("member=Ping"));
        const bool asked =
            seen_.contains(QStringLiteral("member=Unlock")) ||
            seen_.contains(QStringLiteral("interface=org.freedesktop.Secret.Prompt"));
        seen_.clear();
        return asked;
    }

private:
    void waitForOutput(const QString& text) {
        while (!seen_.contains(text) && monitor_.waitForReadyRead(30000))
            seen_ += QString::fromUtf8(monitor_.readAll());
        ASSERT_TRUE(seen_.contains(text)) << seen_.toStdString();
    }

    QProcess monitor_;
    QString seen_;
};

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

    // The service searches all its collections; only the default one holds the phrase.
    removeStoredItems();
    storeInSessionCollection("not the phrase");
    ASSERT_EQ(storedItems(), 1);
    EXPECT_EQ(store.read(), std::nullopt);
    removeStoredItems();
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
    runInOwnSession(QStringLiteral("NoDefaultCollectionIsUnavailable"),
                    QStringLiteral("TARNWICK_TEST_BARE_KEYRING"),
                    QStringLiteral("gnome-keyring-daemon --start --components=secrets"));
}

// A locked keyring, as after an automatic login: a read answers that it is locked and asks the
// person nothing; only a write may ask the desktop to unlock it. The test runs itself again on a
// bus of its own, so that locking the keyring disturbs no other test.
TEST(KeychainSecretService, ALockedKeyringIsReadWithoutAPrompt) {
    if (qEnvironmentVariableIsSet("TARNWICK_TEST_LOCKED_KEYRING")) {
        KeychainPhraseStore store;
        store.write(QStringLiteral("blue sky"));
        ASSERT_TRUE(secretService(QStringLiteral("/org/freedesktop/secrets"),
                                  QStringLiteral("org.freedesktop.Secret.Service.Lock"),
                                  {QStringLiteral("['%1']").arg(loginCollection)}));
        ASSERT_TRUE(collectionLocked());
        UnlockWatch watch;

        expectError(PhraseStoreError::locked(), [&] { store.read(); });
        EXPECT_EQ(SecretPromptStage::of(store), SecretPromptStage::locked());
        EXPECT_FALSE(watch.unlockAsked());
        EXPECT_TRUE(collectionLocked());

        // Nobody is there to answer the prompt, so the keyring stays locked.
        expectError(PhraseStoreError::locked(), [&] { store.write(QStringLiteral("green")); });
        EXPECT_TRUE(watch.unlockAsked());
        EXPECT_TRUE(collectionLocked());
        return;
    }
    if (!inTestSession())
        GTEST_SKIP() << "run through scripts/in-test-session";
    runInOwnSession(QStringLiteral("ALockedKeyringIsReadWithoutAPrompt"),
                    QStringLiteral("TARNWICK_TEST_LOCKED_KEYRING"),
                    QStringLiteral("printf throwaway | gnome-keyring-daemon --unlock "
                                   "--components=secrets"));
}

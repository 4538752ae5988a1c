#pragma once

#include "FakeEngine.h"
#include "VirtualClock.h"

#include "TarnwickApp/Model/Model.h"
#include "TarnwickApp/Upkeep/Updates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tarnwick {

// One spawn of the restart script as the controller asked for it.
struct SpawnCall {
    QStringList argv;
    TextMap env;
    std::optional<int> inherits;
};

// An updates controller in virtual time over a throwaway workspace and log folder, with the
// engine test double configured, and every desktop action recorded.
class UpdateFixture : public testing::Test {
public:
    QTemporaryDir root;
    QString workspace = root.filePath(QStringLiteral("workspace"));
    QString logFile = root.filePath(QStringLiteral("Logs/Project Tarnwick/app.log"));
    QString bundle = root.filePath(QStringLiteral("Project Tarnwick.app"));
    std::shared_ptr<Defaults> defaults = std::make_shared<MemoryDefaults>();
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    QDateTime epoch = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);

    QList<SpawnCall> spawns;
    // Thrown by the recording spawn when set.
    std::optional<BridgeError> spawnError;
    int terminated = 0;
    QList<std::optional<QString>> badges;
    bool windowOnScreen = false;
    bool active = false;
    bool workInFlight = false;
    QStringList prompts;
    // Answers each prompt at once when set; otherwise the answer waits in `pendingAnswer`.
    std::optional<bool> answerWith;
    Updates::Answer pendingAnswer;

    FakeEngine engine{clock.get()};
    std::unique_ptr<Model> model;

    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        QDir().mkpath(workspace);
        defaults->setValue(QStringLiteral("executable"), QStringLiteral(TARNWICK_TEST_ENGINE));
        defaults->setValue(QStringLiteral("workspace"), workspace);
        model = std::make_unique<Model>(defaults, engine.transport(),
                                        [] { return QStringList{QStringLiteral("en")}; });
    }

    QDateTime now() const { return epoch.addMSecs(clock->now().count()); }

    Updates::Setup setup() {
        return {
            .defaults = defaults,
            .log = AppLog{logFile},
            .running = QStringLiteral("1.9.0"),
            .bundlePath = bundle,
            .spawn =
                [this](const QStringList& argv, const TextMap& env, std::optional<int> inherits) {
                    spawns.append({argv, env, inherits});
                    if (spawnError)
                        throw *spawnError;
                    return qint32(4242);
                },
            .terminate = [this] { ++terminated; },
            .badge = [this](const std::optional<QString>& text) { badges.append(text); },
            .clock = clock,
            .now = [this] { return now(); },
        };
    }

    // A controller with the fixture's hooks installed, as the dashboard window installs them.
    std::unique_ptr<Updates> make(Updates::Setup with) {
        auto updates = std::make_unique<Updates>(std::move(with));
        updates->windowOnScreen = [this] { return windowOnScreen; };
        updates->active = [this] { return active; };
        updates->workInFlight = [this] { return workInFlight; };
        updates->prompt = [this](const QString& version, Updates::Answer answer) {
            prompts.append(version);
            if (answerWith)
                answer(*answerWith);
            else
                pendingAnswer = std::move(answer);
        };
        return updates;
    }
    std::unique_ptr<Updates> make() { return make(setup()); }

    void writeFile(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // The engine staged `version`; an empty version removes what it staged.
    void stage(const QString& version) {
        const QString file = UpdateState::file(workspace);
        if (version.isEmpty()) {
            QFile::remove(file);
            return;
        }
        writeFile(file, R"({"app":{"result":"waiting-for-quit","pending":")" + version.toUtf8() +
                            R"("}})");
    }
    void offer(const QString& version) {
        writeFile(UpdateState::checkFile(workspace),
                  R"({"available":{"version":")" + version.toUtf8() + R"("}})");
    }

    // Each log line as its object without the time.
    QList<QJsonObject> logLines() const {
        QFile file(logFile);
        QList<QJsonObject> lines;
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            QJsonObject object = QJsonDocument::fromJson(line).object();
            EXPECT_TRUE(object.contains(QStringLiteral("at"))) << line.toStdString();
            object.remove(QStringLiteral("at"));
            lines.append(object);
        }
        return lines;
    }
    static QJsonObject restartLine(const QString& code, const QString& trigger,
                                   const std::optional<QString>& version,
                                   const std::optional<QString>& reason = std::nullopt) {
        QJsonObject line{{QStringLiteral("event"), QStringLiteral("update_restart")},
                         {QStringLiteral("code"), code},
                         {QStringLiteral("trigger"), trigger}};
        if (version)
            line.insert(QStringLiteral("version"), *version);
        if (reason)
            line.insert(QStringLiteral("reason"), *reason);
        return line;
    }
};

} // namespace tarnwick

#pragma once

#include "FakeEngine.h"
#include "VirtualClock.h"

#include "TarnwickApp/Model/Model.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tarnwick {

// A model on a scripted engine, in virtual time.
class ModelFixture : public testing::Test {
protected:
    ModelFixture() { makeModel(); }

    void makeModel(QJsonObject stored = {}) {
        model.reset();
        defaults = std::make_shared<MemoryDefaults>(std::move(stored));
        model = std::make_unique<Model>(
            defaults, engine.transport(), [] { return QStringList{QStringLiteral("en")}; },
            phraseStore, clock, [this] { return secretEngine; });
    }

    // Settings in a file that can never be written: a file has taken its folder's name.
    static std::shared_ptr<JsonFileDefaults> unwritableDefaults(const QTemporaryDir& scratch) {
        QFile blocker(scratch.filePath(QStringLiteral("config")));
        EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
        return std::make_shared<JsonFileDefaults>(
            scratch.filePath(QStringLiteral("config/defaults.json")));
    }

    // A ready model that lists the given conversations.
    void connect(const QJsonArray& conversations = {}, const QJsonArray& projects = {}) {
        engine.answer(QStringLiteral("status"), readyStatus(conversations, projects));
        QCoro::waitFor(model->refresh());
    }

    // Saves settings that name another engine, as the Settings window does.
    void changeEngine() {
        model->setExecutable(QStringLiteral("/other/engine"));
        QCoro::waitFor(model->saveSettings());
    }

    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeEngine engine{clock.get()};
    std::shared_ptr<MemoryDefaults> defaults;
    std::optional<QString> secretEngine;
    std::shared_ptr<PhraseStore> phraseStore;
    std::unique_ptr<Model> model;
};

inline QJsonObject entry(const QString& id, const QString& title) {
    return {{QStringLiteral("id"), id}, {QStringLiteral("title"), title}};
}

inline QJsonObject project(const QString& id, const QString& name) {
    return {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}};
}

inline QJsonObject workingTurn(const QString& request, const QString& job) {
    return {{QStringLiteral("request_id"), request},
            {QStringLiteral("status"), QStringLiteral("working")},
            {QStringLiteral("job_id"), job}};
}

inline QJsonObject doneTurn(const QString& request) {
    return {{QStringLiteral("request_id"), request},
            {QStringLiteral("status"), QStringLiteral("completed")}};
}

} // namespace tarnwick

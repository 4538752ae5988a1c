#include "FakeEngine.h"
#include "FakePhraseStore.h"
#include "VirtualClock.h"

#include "TarnwickApp/Model/Model.h"

#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <new>

namespace tarnwick {
namespace {

using std::chrono::seconds;

// A model whose memory is overwritten as soon as it is released, so that a coroutine that
// follows a pointer of it afterwards crashes at once instead of passing unnoticed (under the
// address sanitizer every touch is caught).
class ReleasedModel : public testing::Test {
protected:
    ReleasedModel() {
        store->stored = QStringLiteral("blue sky");
        model = new (storage) Model(
            std::make_shared<MemoryDefaults>(), engine.transport(),
            [] { return QStringList{QStringLiteral("en")}; }, store, clock,
            [this] {
                lookupStarted.release();
                lookupMayEnd.acquire();
                return std::optional<QString>(QStringLiteral("/trusted/project-tarnwick"));
            });
        engine.answer(QStringLiteral("status"), readyStatus());
        engine.answer(QStringLiteral("secret"),
                      QJsonObject{{QStringLiteral("requests"), QJsonArray()}});
    }
    ~ReleasedModel() override {
        if (model)
            release();
    }

    void release() {
        model->~Model();
        model = nullptr;
        std::memset(storage, 0xA5, sizeof storage);
    }

    // Lets every held call and worker end, and the coroutines waiting on them resume.
    void finish() {
        lookupMayEnd.release(100);
        engine.release();
        QThreadPool::globalInstance()->waitForDone();
        settle();
    }

    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeEngine engine{clock.get()};
    std::shared_ptr<FakePhraseStore> store = std::make_shared<FakePhraseStore>();
    QSemaphore lookupStarted;
    QSemaphore lookupMayEnd;
    alignas(Model) std::byte storage[sizeof(Model)];
    Model* model = nullptr;
};

TEST_F(ReleasedModel, AnAskThatReturnsAfterTheReleaseTouchesNothing) {
    QCoro::waitFor(model->refresh());
    engine.hold(QStringLiteral("ask"));
    model->setQuestion(QStringLiteral("What changed?"));
    auto sending = model->send();
    release();
    finish();
}

TEST_F(ReleasedModel, ASecretWatchPassEndsWithItsModel) {
    engine.hold(QStringLiteral("secret"));
    lookupMayEnd.release(100);
    model->startSecretWatch();
    settle();
    release();
    finish();
}

TEST_F(ReleasedModel, TheTrustedEngineLookUpEndsWithItsModel) {
    auto reading = model->readSecretRequests();
    lookupStarted.acquire();
    release();
    finish();
}

TEST_F(ReleasedModel, ThePollersLastLoadEndsWithItsModel) {
    QCoro::waitFor(model->refresh());
    engine.answer(QStringLiteral("ask"), accepted(QStringLiteral("c1"), QStringLiteral("j1")));
    engine.answer(QStringLiteral("get"), transcript({}));
    model->setQuestion(QStringLiteral("What changed?"));
    QCoro::waitFor(model->send());
    engine.answer(QStringLiteral("job"), jobStatus(QStringLiteral("completed")));
    engine.hold(QStringLiteral("get"));
    clock->advance(seconds(2));
    settle();
    ASSERT_EQ(engine.calls(QStringLiteral("get")).size(), 1);
    release();
    finish();
}

TEST_F(ReleasedModel, APhraseWrittenAfterTheReleaseTouchesNothing) {
    auto saving = model->savePhrase(QStringLiteral("green sea"));
    release();
    finish();
    EXPECT_EQ(store->writes, QStringList{QStringLiteral("green sea")});
}

} // namespace
} // namespace tarnwick

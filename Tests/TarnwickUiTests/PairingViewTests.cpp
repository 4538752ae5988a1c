#include "EngineDouble.h"
#include "ModelFixture.h"
#include "ScreenProbe.h"

#include "TarnwickApp/Look/Banner.h"
#include "TarnwickApp/Look/FocusRing.h"
#include "TarnwickApp/Pairing/PairingView.h"
#include "TarnwickApp/Shell/AppContext.h"
#include "TarnwickApp/Shell/Scenes.h"
#include "TarnwickApp/Shell/WindowRegistry.h"

#include <QAccessible>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>

namespace tarnwick {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

const QString ceremony = QStringLiteral("ceremony");

QJsonObject screenReply(const QString& state, const QJsonObject& fields = {}) {
    QJsonObject screen = fields;
    screen.insert(QStringLiteral("schema"), CeremonyScreen::schema);
    screen.insert(QStringLiteral("state"), state);
    return {{QStringLiteral("screen"), screen}};
}

const QJsonArray keys{QJsonObject{{QStringLiteral("kid"), QStringLiteral("sig-7f3a")},
                                  {QStringLiteral("fingerprint"), QStringLiteral("SHA256:9c1e")}},
                      QJsonObject{{QStringLiteral("kid"), QStringLiteral("box-21c0")},
                                  {QStringLiteral("fingerprint"), QStringLiteral("SHA256:41f0")}}};

// The pairing window on the scripted engine, in virtual time.
class PairingViewTest : public ModelFixture {
protected:
    PairingViewTest() : view(*model), probe(&view) {}

    // Shows the window; its first status request answers with `reply`.
    void open(const QJsonObject& reply) {
        engine.answer(ceremony, reply);
        view.show();
        settle();
    }

    PairingView view;
    ScreenProbe probe;
};

struct ScreenCase {
    const char* what;
    QJsonObject reply;
    QStringList shown; // of code, keys, fingerprint, passkeyNotice, reason
    QStringList buttons;
    QStringList enabled;
};

TEST_F(PairingViewTest, EachScreenShowsWhatBelongsToIt) {
    const QJsonObject codes{{QStringLiteral("code"), QStringLiteral("428913")},
                            {QStringLiteral("fingerprint"), QStringLiteral("estate-5d2c")},
                            {QStringLiteral("machine"), QStringLiteral("studio")}};
    QJsonObject passkey = codes;
    passkey.insert(QStringLiteral("keys"), keys);
    const QJsonObject refusal{{QStringLiteral("group"), QStringLiteral("aborted")},
                              {QStringLiteral("reason"), QStringLiteral("they left")},
                              {QStringLiteral("code"), QStringLiteral("428913")}};
    const ScreenCase cases[] = {
        {"not paired",
         screenReply(QStringLiteral("not-paired"), codes),
         {},
         {"Start pairing"},
         {"start"}},
        {"waiting",
         screenReply(QStringLiteral("waiting-for-hub"), codes),
         {},
         {"Cancel pairing"},
         {"cancel"}},
        {"codes",
         screenReply(QStringLiteral("code-shown"), codes),
         {"code", "fingerprint"},
         {"The codes match", "They differ"},
         {"confirm", "differ"}},
        {"confirmed", screenReply(QStringLiteral("confirmed"), passkey), {"fingerprint"}, {}, {}},
        {"passkey, cannot sign",
         screenReply(QStringLiteral("passkey"), passkey),
         {"code", "keys", "fingerprint", "passkeyNotice"},
         {"Sign with passkey", "Cancel pairing"},
         {"cancel"}},
        {"passkey, no keys, no code",
         screenReply(QStringLiteral("passkey")),
         {"passkeyNotice"},
         {"Sign with passkey", "Cancel pairing"},
         {"cancel"}},
        {"passkey, can sign",
         screenReply(QStringLiteral("passkey"), {{QStringLiteral("canSign"), true}}),
         {},
         {"Sign with passkey", "Cancel pairing"},
         {"sign", "cancel"}},
        {"refused with a reason",
         screenReply(QStringLiteral("refused"), refusal),
         {"reason"},
         {"Start again"},
         {"cancel"}},
        {"refused without a reason",
         screenReply(QStringLiteral("refused"),
                     {{QStringLiteral("group"), QStringLiteral("aborted")}}),
         {},
         {"Start again"},
         {"cancel"}},
        {"expired", screenReply(QStringLiteral("expired"), codes), {}, {"Start again"}, {"cancel"}},
        {"unknown state", screenReply(QStringLiteral("resting"), codes), {}, {}, {}},
    };
    const QStringList optional{QStringLiteral("code"), QStringLiteral("keys"),
                               QStringLiteral("fingerprint"), QStringLiteral("passkeyNotice"),
                               QStringLiteral("reason")};
    const QStringList ops{QStringLiteral("start"), QStringLiteral("cancel"),
                          QStringLiteral("confirm"), QStringLiteral("differ"),
                          QStringLiteral("sign")};
    open(screenReply(QStringLiteral("not-paired")));
    for (const ScreenCase& c : cases) {
        engine.answer(ceremony, c.reply);
        QCoro::waitFor(model->pairingStep(QStringLiteral("status")));
        settle();
        const Model::PairingText text = model->pairingText(*model->pairing());
        EXPECT_EQ(probe.text(QStringLiteral("title")), text.title) << c.what;
        EXPECT_EQ(probe.text(QStringLiteral("body")), text.body) << c.what;
        EXPECT_FALSE(probe.shows(QStringLiteral("progress"))) << c.what;
        QStringList shown;
        for (const QString& name : optional) {
            if (probe.shows(name))
                shown.append(name);
        }
        EXPECT_EQ(shown, c.shown) << c.what;
        EXPECT_EQ(probe.buttons(), c.buttons) << c.what;
        QStringList enabled;
        for (const QString& op : ops) {
            if (probe.shows(op) && probe.enabled(op))
                enabled.append(op);
        }
        EXPECT_EQ(QSet<QString>(enabled.begin(), enabled.end()),
                  QSet<QString>(c.enabled.begin(), c.enabled.end()))
            << c.what;
    }
}

TEST_F(PairingViewTest, CodeKeysFingerprintAndReasonReadAsSent) {
    QJsonObject passkey{{QStringLiteral("code"), QStringLiteral("428913")},
                        {QStringLiteral("fingerprint"), QStringLiteral("estate-5d2c")},
                        {QStringLiteral("keys"), keys}};
    open(screenReply(QStringLiteral("passkey"), passkey));
    EXPECT_EQ(probe.text(QStringLiteral("code")), QStringLiteral("428913"));
    EXPECT_EQ(probe.text(QStringLiteral("sig-7f3a")), QStringLiteral("sig-7f3a  SHA256:9c1e"));
    EXPECT_EQ(probe.text(QStringLiteral("box-21c0")), QStringLiteral("box-21c0  SHA256:41f0"));
    EXPECT_EQ(probe.text(QStringLiteral("fingerprint")),
              QStringLiteral("Network fingerprint: estate-5d2c"));
    EXPECT_EQ(probe.text(QStringLiteral("passkeyNotice")),
              QStringLiteral("Your passkey signs on the hub's page, which is not live yet. "
                             "Nothing has been signed."));
    const QFont code = probe.find(QStringLiteral("code"))->font();
    EXPECT_EQ(code.pointSizeF(), 44);
    // Every digit and letter takes the same width, whether or not the face calls itself fixed.
    const QFontMetricsF metrics(code);
    for (const QChar c :
         QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"))
        EXPECT_EQ(metrics.horizontalAdvance(c), metrics.horizontalAdvance(QLatin1Char('0')))
            << c.toLatin1();
    // 8 points between letters of a 44-point code, whatever a point is in pixels here.
    EXPECT_NEAR(code.letterSpacing() / QFontInfo(code).pixelSize(), 8.0 / 44.0, 0.01);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(probe.find(QStringLiteral("title")))->role(),
              QAccessible::Heading);

    // Engine text is never read as markup.
    engine.answer(ceremony, screenReply(QStringLiteral("refused"),
                                        {{QStringLiteral("reason"), QStringLiteral("<b>no</b>")}}));
    QCoro::waitFor(model->pairingStep(QStringLiteral("status")));
    EXPECT_EQ(probe.text(QStringLiteral("reason")), QStringLiteral("Reason: <b>no</b>"));
    EXPECT_EQ(view.findChild<WrappingLabel*>(QStringLiteral("reason"))->characters(),
              QStringLiteral("Reason: <b>no</b>"));

    model->setLanguage(AppLanguage::russian);
    EXPECT_EQ(probe.text(QStringLiteral("reason")), QStringLiteral("Причина: <b>no</b>"));
    EXPECT_EQ(probe.buttons(), QStringList{QStringLiteral("Начать заново")});
}

// The window opens on its first button, ringed; while a code is shown, every button says it,
// for a person who only tabs from one button to the next.
TEST_F(PairingViewTest, TheButtonsTakeTheFocusAndSayTheCode) {
    open(screenReply(QStringLiteral("code-shown"),
                     {{QStringLiteral("code"), QStringLiteral("428913")}}));
    const QList<QPushButton*> buttons = view.findChildren<QPushButton*>();
    ASSERT_FALSE(buttons.isEmpty());
    ASSERT_TRUE(buttons.contains(view.focusWidget()));
    EXPECT_TRUE(showsFocusRing(view.focusWidget()));
    // A Space pressed before the codes are compared must not confirm them.
    EXPECT_EQ(view.focusWidget()->objectName(), QStringLiteral("differ"));
    for (const QPushButton* button : buttons)
        EXPECT_EQ(button->accessibleDescription(), QStringLiteral("Code: 428913"))
            << button->text().toStdString();

    model->setLanguage(AppLanguage::russian);
    for (const QPushButton* button : view.findChildren<QPushButton*>())
        EXPECT_EQ(button->accessibleDescription(), QStringLiteral("Код: 428913"));

    engine.answer(ceremony, screenReply(QStringLiteral("waiting-for-hub")));
    clock->advance(5s);
    settle();
    for (const QPushButton* button : view.findChildren<QPushButton*>())
        EXPECT_TRUE(button->accessibleDescription().isEmpty()) << button->text().toStdString();
}

TEST_F(PairingViewTest, BeforeTheFirstReplyOnlyProgressAndAFailedPollsBanner) {
    engine.answer(ceremony, BridgeError::timeout());
    view.show();
    settle();
    EXPECT_TRUE(probe.shows(QStringLiteral("progress")));
    EXPECT_FALSE(probe.shows(QStringLiteral("title")));
    EXPECT_THAT(probe.buttons(), testing::IsEmpty());
    auto* banner = view.findChild<Banner*>();
    ASSERT_TRUE(banner && banner->isVisibleTo(&view));
    EXPECT_EQ(banner->tone(), Tone::negative);
    EXPECT_THAT(banner->titleLabel()->spokenText().toStdString(),
                testing::HasSubstr("took too long"));

    engine.answer(ceremony, screenReply(QStringLiteral("not-paired")));
    clock->advance(5s);
    EXPECT_FALSE(probe.shows(QStringLiteral("progress")));
    EXPECT_EQ(probe.text(QStringLiteral("title")), QStringLiteral("Pair this machine"));
    // A successful poll leaves the failure on show.
    EXPECT_TRUE(banner->isVisibleTo(&view));
}

TEST_F(PairingViewTest, EveryButtonIsDisabledWhileAStepRuns) {
    open(screenReply(QStringLiteral("passkey"), {{QStringLiteral("canSign"), true}}));
    engine.hold(ceremony);
    QTest::mouseClick(probe.find(QStringLiteral("sign")), Qt::LeftButton);
    settle();
    ASSERT_TRUE(model->pairingBusy());
    EXPECT_FALSE(probe.enabled(QStringLiteral("sign")));
    EXPECT_FALSE(probe.enabled(QStringLiteral("cancel")));

    engine.answer(ceremony, screenReply(QStringLiteral("confirmed")));
    engine.release();
    settle();
    EXPECT_FALSE(model->pairingBusy());
    EXPECT_EQ(probe.text(QStringLiteral("title")), QStringLiteral("Pairing complete"));
    const QList<FakeEngine::Call> calls = engine.calls(ceremony);
    EXPECT_EQ(calls.last().request, (TextMap{{QStringLiteral("op"), QStringLiteral("sign")}}));
}

TEST_F(PairingViewTest, PollingPausesAfterEachAnswerAndStopsWithTheWindow) {
    engine.hold(ceremony);
    open(screenReply(QStringLiteral("waiting-for-hub")));
    EXPECT_EQ(engine.calls(ceremony).size(), 1);
    // A slow answer holds back the next request.
    clock->advance(30s);
    EXPECT_EQ(engine.calls(ceremony).size(), 1);
    engine.release();
    settle();
    clock->advance(4s);
    EXPECT_EQ(engine.calls(ceremony).size(), 1);
    clock->advance(1s);
    EXPECT_EQ(engine.calls(ceremony).size(), 2);

    view.close();
    clock->advance(20s);
    EXPECT_EQ(engine.calls(ceremony).size(), 2);

    view.show();
    settle();
    EXPECT_EQ(engine.calls(ceremony).size(), 3);
    clock->advance(5s);
    EXPECT_EQ(engine.calls(ceremony).size(), 4);
    for (const FakeEngine::Call& call : engine.calls(ceremony))
        EXPECT_EQ(call.request, (TextMap{{QStringLiteral("op"), QStringLiteral("status")}}));
}

TEST_F(PairingViewTest, AWindowClosedWhileARequestIsOutAsksNoMore) {
    engine.hold(ceremony);
    open(screenReply(QStringLiteral("waiting-for-hub")));
    view.close();
    engine.release();
    settle();
    clock->advance(60s);
    EXPECT_EQ(engine.calls(ceremony).size(), 1);
    EXPECT_EQ(clock->sleepers(), 0);
}

// The pairing window as the shell opens and closes it.
class PairingWindowTest : public ModelFixture {
protected:
    PairingWindowTest() : registry(*model) {
        context.model = model.get();
        context.windows = &registry;
        addScenes(registry, context);
        engine.answer(ceremony, screenReply(QStringLiteral("waiting-for-hub")));
    }

    qsizetype requests() const { return engine.calls(ceremony).size(); }

    WindowRegistry registry;
    AppContext context;
};

TEST_F(PairingWindowTest, ClosingTheWindowStopsTheRequestsAndReopeningAsksAtOnce) {
    QWidget* window = registry.open(WindowRegistry::pairing);
    settle();
    ASSERT_NE(window->findChild<PairingView*>(), nullptr);
    EXPECT_EQ(requests(), 1);
    clock->advance(5s);
    EXPECT_EQ(requests(), 2);

    window->close();
    clock->advance(30s);
    EXPECT_EQ(requests(), 2);

    registry.open(WindowRegistry::pairing);
    settle();
    EXPECT_EQ(requests(), 3);
    // Minimizing is not closing.
    window->showMinimized();
    clock->advance(5s);
    EXPECT_EQ(requests(), 4);
}

// The whole ceremony on the engine test double, driven through the window's buttons.
class PairingWalkTest : public testing::Test {
protected:
    PairingWalkTest()
        : model(modelOnTheDouble(workspace.path(), clock)),
          view(std::make_unique<PairingView>(*model)) {}

    QString title() const { return ScreenProbe(view.get()).text(QStringLiteral("title")); }

    // Waits for the engine's answer to reach the window.
    void awaitTitle(const QString& expected) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return title() == expected; }, 60000))
            << "still " << title().toStdString() << ", wanted " << expected.toStdString();
    }

    void press(const char* op) {
        QWidget* button = ScreenProbe(view.get()).find(QString::fromLatin1(op));
        ASSERT_TRUE(button && button->isEnabled()) << op;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QTemporaryDir workspace;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::unique_ptr<Model> model;
    std::unique_ptr<PairingView> view;
};

TEST_F(PairingWalkTest, FromStartToConfirmed) {
    view->show();
    awaitTitle(QStringLiteral("Pair this machine"));
    press("start");
    awaitTitle(QStringLiteral("Waiting for the other machine"));
    clock->advance(5s);
    awaitTitle(QStringLiteral("Compare the codes"));
    EXPECT_EQ(ScreenProbe(view.get()).text(QStringLiteral("code")), QStringLiteral("428913"));
    press("confirm");
    awaitTitle(QStringLiteral("Waiting for the new revision"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->pairingBusy(); }, 60000));
    clock->advance(5s);
    awaitTitle(QStringLiteral("Sign with your passkey"));
    EXPECT_TRUE(ScreenProbe(view.get()).shows(QStringLiteral("sig-7f3a")));
    press("sign");
    awaitTitle(QStringLiteral("Pairing complete"));
    EXPECT_THAT(ScreenProbe(view.get()).buttons(), testing::IsEmpty());
    EXPECT_EQ(model->pairingFailure(), std::nullopt);
}

TEST_F(PairingWalkTest, DifferingCodesStopAndStartAgain) {
    view->show();
    awaitTitle(QStringLiteral("Pair this machine"));
    press("start");
    awaitTitle(QStringLiteral("Waiting for the other machine"));
    clock->advance(5s);
    awaitTitle(QStringLiteral("Compare the codes"));
    press("differ");
    awaitTitle(QStringLiteral("Pairing stopped"));
    EXPECT_EQ(ScreenProbe(view.get()).text(QStringLiteral("reason")),
              QStringLiteral("Reason: codes differ"));
    press("cancel");
    awaitTitle(QStringLiteral("Pair this machine"));
}

TEST_F(PairingWalkTest, AStartWhileAPairingIsUnderWayShowsWhyNothingStarted) {
    view->show();
    awaitTitle(QStringLiteral("Pair this machine"));
    // Meanwhile a pairing starts on this machine from outside the window.
    const DoubleRun elsewhere = runDouble(workspace.path(), QStringLiteral("ceremony"),
                                          R"({"op": "start", "role": "new"})");
    ASSERT_EQ(elsewhere.status, 0) << elsewhere.err.toStdString();
    press("start");
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->pairingFailure().has_value(); }, 60000));
    EXPECT_EQ(model->pairingFailure(),
              (Failure{QStringLiteral("ceremony-in-progress"), std::nullopt}));
    const auto* banner = view->findChild<Banner*>();
    ASSERT_TRUE(banner && banner->isVisibleTo(view.get()));
    EXPECT_THAT(banner->titleLabel()->spokenText().toStdString(),
                testing::HasSubstr("A pairing is already under way on this machine."));
    EXPECT_EQ(title(), QStringLiteral("Pair this machine"));
}

} // namespace
} // namespace tarnwick

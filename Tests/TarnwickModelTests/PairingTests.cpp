/*
 * Checks how the model runs pairing steps and how it words the screens that come back. The first
 * tests drive pairingStep against a fake engine whose replies are set up or held beforehand, then
 * look at the screen, the failure and the busy flag left on the model. The wording tests run no
 * step: they build screens with screenOf and compare titles, bodies, buttons and messages exactly.
 * The last tests run a test engine executable over a temporary workspace, where the order of steps
 * matters because each one continues from the state the previous one left.
 */
#include "ModelFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace tarnwick {
namespace {

// The one key under which replies are set and calls counted for start, status, confirm, sign and
// cancel alike; the step itself travels in the request as "op".
const QString ceremony = QStringLiteral("ceremony");

// The schema and state are inserted after the extra fields are copied, so either key given in
// fields would be overwritten.
QJsonObject screenReply(const QString& state, const QJsonObject& fields = {}) {
    QJsonObject screen = fields;
    screen.insert(QStringLiteral("schema"), CeremonyScreen::schema);
    screen.insert(QStringLiteral("state"), state);
    return {{QStringLiteral("screen"), screen}};
}

// Expected screens go through the parser instead of being filled in by hand, so a missing field
// takes the parser's default here too. The result is dereferenced unchecked: pass only what
// fromAnswer accepts. An unknown state such as "sleeping" is accepted.
CeremonyScreen screenOf(const QString& state, const QJsonObject& fields = {}) {
    return *CeremonyScreen::fromAnswer(screenReply(state, fields));
}

// What pairingFailure() holds after BridgeError::timeout(): the code alone, with the second value
// empty.
const Failure timeout{QStringLiteral("backend-timeout"), std::nullopt};

TEST_F(ModelFixture, AStepThatCannotBeBuiltSendsNothing) {
    // "start" needs a role and none is given; "shout" on the next line is not a known step. Both
    // end before the engine is called, and neither may leave the model busy.
    QCoro::waitFor(model->pairingStep(QStringLiteral("start")));
    QCoro::waitFor(model->pairingStep(QStringLiteral("shout")));
    EXPECT_TRUE(engine.calls().isEmpty());
    EXPECT_EQ(model->pairing(), std::nullopt);
    EXPECT_FALSE(model->pairingBusy());
}

TEST_F(ModelFixture, AStepSendsItsRequestAndShowsTheScreen) {
    engine.answer(ceremony, screenReply(QStringLiteral("waiting-for-hub")));
    QCoro::waitFor(model->pairingStep(QStringLiteral("start"), QStringLiteral("new")));
    const QList<FakeEngine::Call> calls = engine.calls(ceremony);
    // Stops the test here if nothing was sent, since first() on an empty list is invalid.
    ASSERT_EQ(calls.size(), 1);
    // The whole map is compared, so an extra key in the request would fail as well as a missing
    // one.
    EXPECT_EQ(calls.first().request, (TextMap{{QStringLiteral("op"), QStringLiteral("start")},
                                              {QStringLiteral("role"), QStringLiteral("new")}}));
    EXPECT_EQ(model->pairing(), screenOf(QStringLiteral("waiting-for-hub")));
    EXPECT_FALSE(model->pairingBusy());
}

TEST_F(ModelFixture, WhileAStepRunsAnotherIsDroppedButPollsPass) {
    // The queue order follows the order in which calls are answered, not made. The held sign takes
    // its reply only on release, so the poll made meanwhile gets "passkey" and the sign gets
    // "confirmed".
    engine.queue(ceremony, screenReply(QStringLiteral("passkey"), {{"machine", "poll"}}));
    engine.queue(ceremony, screenReply(QStringLiteral("confirmed")));
    // Holds back just the next call: the later status is answered without a release.
    engine.hold(ceremony);
    auto signing = model->pairingStep(QStringLiteral("sign"));
    // Lets the sign step get as far as the held engine call before the busy flag is read.
    settle();
    EXPECT_TRUE(model->pairingBusy());

    // Dropped without an error: the wait returns although the sign is still held, and the call
    // count stays at 1.
    QCoro::waitFor(model->pairingStep(QStringLiteral("confirm")));
    EXPECT_EQ(engine.calls(ceremony).size(), 1);
    QCoro::waitFor(model->pairingStep(QStringLiteral("status")));
    EXPECT_EQ(engine.calls(ceremony).size(), 2);
    EXPECT_EQ(model->pairing(), screenOf(QStringLiteral("passkey"), {{"machine", "poll"}}));
    // The poll has finished and changed the screen, but busy belongs to the sign and must outlast
    // it; clearing it here would let a second step start.
    EXPECT_TRUE(model->pairingBusy());

    engine.release();
    QCoro::waitFor(signing);
    EXPECT_EQ(model->pairing(), screenOf(QStringLiteral("confirmed")));
    EXPECT_FALSE(model->pairingBusy());
}

TEST_F(ModelFixture, OnlyASuccessfulStepClearsAPairingFailure) {
    // The queued error serves the first call only; the standing answer serves the two after it.
    engine.queue(ceremony, BridgeError::timeout());
    engine.answer(ceremony, screenReply(QStringLiteral("waiting-for-hub")));
    QCoro::waitFor(model->pairingStep(QStringLiteral("status")));
    EXPECT_EQ(model->pairingFailure(), timeout);

    QCoro::waitFor(model->pairingStep(QStringLiteral("status")));
    // A successful poll updates the screen yet leaves the failure in place. Otherwise the next
    // poll would wipe an error before the user could read it. The cancel below does clear it.
    EXPECT_EQ(model->pairingFailure(), timeout);
    EXPECT_EQ(model->pairing(), screenOf(QStringLiteral("waiting-for-hub")));

    QCoro::waitFor(model->pairingStep(QStringLiteral("cancel")));
    EXPECT_EQ(model->pairingFailure(), std::nullopt);
}

TEST_F(ModelFixture, AStepAnsweredAfterTheModelIsGoneChangesNothing) {
    engine.answer(ceremony, screenReply(QStringLiteral("code-shown")));
    engine.hold(ceremony);
    QCoro::Task<> step = model->pairingStep(QStringLiteral("status"));
    settle();
    // The step is suspended inside the engine call when its model is destroyed. On resuming it
    // must notice this before touching any member, so the real check is that the wait below
    // finishes without a crash; the call count only confirms that the step had been sent.
    model.reset();
    engine.release();
    QCoro::waitFor(std::move(step));
    EXPECT_EQ(engine.calls(ceremony).size(), 1);
}

TEST_F(ModelFixture, AFailedStepKeepsTheScreenAndFreesTheButtons) {
    // Puts a screen on the model first, so that the failing confirm has something to preserve.
    engine.queue(ceremony, screenReply(QStringLiteral("code-shown")));
    QCoro::waitFor(model->pairingStep(QStringLiteral("status")));
    engine.queue(ceremony, BridgeError::backend(QStringLiteral("ceremony-in-progress")));
    QCoro::waitFor(model->pairingStep(QStringLiteral("confirm")));
    EXPECT_EQ(model->pairingFailure(),
              (Failure{QStringLiteral("ceremony-in-progress"), std::nullopt}));
    EXPECT_EQ(model->pairing(), screenOf(QStringLiteral("code-shown")));
    // Busy must be cleared on the error path too, or later steps other than polls would be
    // dropped.
    EXPECT_FALSE(model->pairingBusy());
}

TEST_F(ModelFixture, AReplyWithoutAValidScreenKeepsThePreviousOne) {
    engine.queue(ceremony, screenReply(QStringLiteral("code-shown")));
    QCoro::waitFor(model->pairingStep(QStringLiteral("status")));
    // "passkey" is a known state, so the schema alone can cause the rejection. If the reply were
    // accepted, the screen would visibly change from "code-shown".
    const QJsonObject otherSchema{
        {QStringLiteral("screen"),
         QJsonObject{{QStringLiteral("schema"), QStringLiteral("v2")},
                     {QStringLiteral("state"), QStringLiteral("passkey")}}}};
    // The second reply has no "screen" at all; both must end in the same failure code.
    const QJsonObject replies[] = {otherSchema, QJsonObject()};
    for (const QJsonObject& reply : replies) {
        engine.queue(ceremony, reply);
        QCoro::waitFor(model->pairingStep(QStringLiteral("confirm")));
        EXPECT_EQ(model->pairingFailure(),
                  (Failure{QStringLiteral("backend-invalid-response"), std::nullopt}));
        EXPECT_EQ(model->pairing(), screenOf(QStringLiteral("code-shown")));
    }
}

// One screen with its expected wording; name is printed when the comparison fails.
struct TextCase {
    const char* name;
    CeremonyScreen screen;
    QString title;
    QString body;
};

TEST_F(ModelFixture, EachScreenHasItsTitleAndBody) {
    const QString waitingHub = QStringLiteral("Waiting for the hub");
    // Several rows pin fallbacks. A hub-unreachable screen that names no hub reads like "down",
    // missing seconds count as 0, and a missing machine leaves two spaces in the sentence. A
    // refusal is worded by group: "aborted" wins over the reason "codes-differ". An unknown state
    // borrows the not-paired title and quotes its own text in the body.
    const TextCase cases[] = {
        {"not paired", screenOf(QStringLiteral("not-paired")), QStringLiteral("Pair this machine"),
         QStringLiteral("Add this machine to your network. Both machines will show a six-digit "
                        "code, and you check that they match.")},
        {"hub not ready", screenOf(QStringLiteral("hub-unreachable"), {{"hub", "not-ready"}}),
         waitingHub,
         QStringLiteral("The network's hub does not run pairing yet. Nothing was sent and no "
                        "machine was added. Cancel, and pair again once the hub is ready.")},
        {"hub down", screenOf(QStringLiteral("hub-unreachable"), {{"hub", "down"}}), waitingHub,
         QStringLiteral("The network's hub did not answer. Nothing was sent and no machine was "
                        "added. Check the connection, then try again.")},
        {"hub not named", screenOf(QStringLiteral("hub-unreachable")), waitingHub,
         QStringLiteral("The network's hub did not answer. Nothing was sent and no machine was "
                        "added. Check the connection, then try again.")},
        {"waiting for the revision",
         screenOf(QStringLiteral("waiting-for-hub"), {{"step", "revision"}, {"secondsLeft", 95}}),
         QStringLiteral("Waiting for the new revision"),
         QStringLiteral("The codes match. The machine already in your network now signs a "
                        "revision that lists this one; it arrives through the hub. 95 s left.")},
        {"waiting, seconds missing", screenOf(QStringLiteral("waiting-for-hub")),
         QStringLiteral("Waiting for the other machine"),
         QStringLiteral("Open pairing on a machine that is already in your network. This one "
                        "waits 0 s more.")},
        {"codes", screenOf(QStringLiteral("code-shown")), QStringLiteral("Compare the codes"),
         QStringLiteral("Both screens must show the same six digits. If they differ, someone may "
                        "be in between: stop the pairing.")},
        {"passkey", screenOf(QStringLiteral("passkey"), {{"machine", "studio"}}),
         QStringLiteral("Sign with your passkey"),
         QStringLiteral("Your passkey signs a revision that adds studio to your network. Check "
                        "that these keys are the new machine's before you sign:")},
        {"confirmed without a machine", screenOf(QStringLiteral("confirmed")),
         QStringLiteral("Pairing complete"),
         QStringLiteral("Your network now lists  with its keys.")},
        {"refused by group, not reason",
         screenOf(QStringLiteral("refused"), {{"group", "aborted"}, {"reason", "codes-differ"}}),
         QStringLiteral("Pairing stopped"),
         QStringLiteral("The other machine stopped the pairing. Nothing was added.")},
        {"expired", screenOf(QStringLiteral("expired")), QStringLiteral("The pairing expired"),
         QStringLiteral("Ten minutes passed before both machines finished. Nothing was added; "
                        "start again on both machines.")},
        {"unknown state", screenOf(QStringLiteral("sleeping")), QStringLiteral("Pair this machine"),
         QStringLiteral("The engine stopped with an error (sleeping). Check the program and "
                        "workspace in Settings.")},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(model->pairingText(c.screen), (Model::PairingText{c.title, c.body})) << c.name;
    }
}

TEST_F(ModelFixture, PairingTextsFollowTheInterfaceLanguage) {
    // The language is switched on a live model, so texts must be looked up at each call. Button
    // labels follow it as well as titles and bodies.
    model->setLanguage(AppLanguage::russian);
    EXPECT_EQ(
        model->pairingText(screenOf(QStringLiteral("waiting-for-hub"), {{"secondsLeft", 40}})),
        (Model::PairingText{
            QStringLiteral("Ожидание другого компьютера"),
            QStringLiteral("Откройте сопряжение на компьютере, который уже есть в вашей "
                           "сети. Этот компьютер подождёт ещё 40 с.")}));
    EXPECT_EQ(model->pairingActions(screenOf(QStringLiteral("expired"))).first().label,
              QStringLiteral("Начать заново"));
}

TEST_F(ModelFixture, RefusalsAreExplainedByTheirGroup) {
    // The fallback sentence, expected for an unknown group and for none. "Aborted" also lands here
    // because matching is case-sensitive: lowercase "aborted" has its own sentence.
    const QString otherwise = QStringLiteral(
        "A message did not match what its machine had promised, so the pairing stopped. Nothing "
        "was added; start again on both machines.");
    const std::pair<std::optional<QString>, QString> cases[] = {
        {QStringLiteral("codes-differ"),
         QStringLiteral("You said the codes differ. Nothing was added. Check for anyone between "
                        "the machines, then start again on both.")},
        {QStringLiteral("other-estate"),
         QStringLiteral("The other machine belongs to another network. Nothing was added.")},
        {QStringLiteral("not-listed"),
         QStringLiteral("The network's new revision does not list this machine with the keys it "
                        "showed. Nothing was added.")},
        {QStringLiteral("trusted-not-listed"),
         QStringLiteral("The network's new revision no longer lists the machine you paired with. "
                        "Nothing was added.")},
        {QStringLiteral("tampered"), otherwise},
        {QStringLiteral("Aborted"), otherwise},
        {std::nullopt, otherwise},
    };
    for (const auto& [group, sentence] : cases)
        EXPECT_EQ(model->pairingReason(group), sentence) << group.value_or(QString()).toStdString();
}

TEST_F(ModelFixture, EachScreenOffersItsButtons) {
    // Defaults describe the common button, enabled and without a role, so the rows spell out only
    // the exceptions.
    const auto action = [](const char* label, const char* op, bool prominent, bool enabled = true,
                           std::optional<QString> role = std::nullopt) {
        return PairingAction{QString::fromUtf8(label), QString::fromUtf8(op), std::move(role),
                             prominent, enabled};
    };
    const PairingAction cancel = action("Cancel pairing", "cancel", false);
    // Lists compare in order, so button order is pinned too. Without canSign the sign button stays
    // but is disabled. "Start again" sends "cancel", not "start", and "confirmed" and unknown
    // states offer no buttons.
    const std::pair<CeremonyScreen, QList<PairingAction>> cases[] = {
        {screenOf(QStringLiteral("not-paired")),
         {action("Start pairing", "start", true, true, QStringLiteral("new"))}},
        {screenOf(QStringLiteral("hub-unreachable")), {cancel}},
        {screenOf(QStringLiteral("waiting-for-hub")), {cancel}},
        {screenOf(QStringLiteral("code-shown")),
         {action("The codes match", "confirm", true), action("They differ", "differ", false)}},
        {screenOf(QStringLiteral("passkey"), {{"canSign", true}}),
         {action("Sign with passkey", "sign", true), cancel}},
        {screenOf(QStringLiteral("passkey")),
         {action("Sign with passkey", "sign", true, false), cancel}},
        {screenOf(QStringLiteral("refused")), {action("Start again", "cancel", true)}},
        {screenOf(QStringLiteral("expired")), {action("Start again", "cancel", true)}},
        {screenOf(QStringLiteral("confirmed")), {}},
        {screenOf(QStringLiteral("sleeping")), {}},
    };
    for (const auto& [screen, actions] : cases)
        EXPECT_EQ(model->pairingActions(screen), actions) << screen.state.text().toStdString();
}

TEST_F(ModelFixture, PairingBannersWordTheirOwnCodesAndFallBack) {
    // Codes with their own wording drop the second value, as "ignored" shows. An unknown code is
    // quoted in a general sentence with the second value after it in brackets. The timeout row
    // takes its expected text from message(), so it pins the fallback to that method and not the
    // words.
    const std::pair<Failure, QString> cases[] = {
        {{QStringLiteral("hub-not-ready"), QStringLiteral("ignored")},
         QStringLiteral("Your passkey signs on the hub's page, which is not live yet. Nothing has "
                        "been signed.")},
        {{QStringLiteral("device-keys-refused"), std::nullopt},
         QStringLiteral("This machine's keys could not be read or created. Run `project-tarnwick "
                        "full node --init` in a terminal to see why.")},
        {{QStringLiteral("ceremony-in-progress"), std::nullopt},
         QStringLiteral("A pairing is already under way on this machine.")},
        {{QStringLiteral("ceremony-mislaid-by-gnomes"), QStringLiteral("sign")},
         QStringLiteral("Could not complete the request (ceremony-mislaid-by-gnomes). (sign)")},
        {timeout, model->message(timeout.code, std::nullopt)},
    };
    for (const auto& [failure, text] : cases)
        EXPECT_EQ(model->pairingMessage(failure), text) << failure.code.toStdString();
}

// The ceremony on the engine test double, through real child processes.
class PairingDoubleTest : public testing::Test {
protected:
    // TARNWICK_TEST_ENGINE must be defined by the build as a string literal, since QStringLiteral
    // needs one. The workspace member already exists when this body runs.
    PairingDoubleTest() {
        const QJsonObject stored{
            {QStringLiteral("executable"), QStringLiteral(TARNWICK_TEST_ENGINE)},
            {QStringLiteral("workspace"), workspace.path()}};
        model = std::make_unique<Model>(std::make_shared<MemoryDefaults>(stored));
    }

    // Call this before the first step. It writes the starting screen and the engine's
    // instructions, replacing an earlier file, and the data is flushed when QFile is destroyed on
    // return. A failed ASSERT leaves only this helper, not the calling test.
    void plan(const QJsonObject& plan, const QJsonObject& screen = {{"state", "not-paired"}}) {
        QDir().mkpath(workspace.filePath(QStringLiteral("double")));
        QFile file(workspace.filePath(QStringLiteral("double/ceremony.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QJsonObject data{{QStringLiteral("screen"), screen}, {QStringLiteral("plan"), plan}};
        file.write(QJsonDocument(data).toJson());
    }

    // Blocks until the step is finished, so consecutive calls cannot overlap. A test that needs
    // two steps in flight calls pairingStep directly.
    void step(const char* op, std::optional<QString> role = std::nullopt) {
        QCoro::waitFor(model->pairingStep(QString::fromUtf8(op), std::move(role)));
    }

    // Needs a screen on the model: pairing() is empty until a step has succeeded.
    CeremonyScreen::State::Kind state() const { return model->pairing()->state.kind(); }

    // Declared before the model so that it is destroyed after it; the directory outlives the model
    // that points to it.
    QTemporaryDir workspace;
    std::unique_ptr<Model> model;
};

// No plan is written, so the engine follows its own default course. Each wait is left by a
// "status" poll, and "confirm" and "sign" are given at the screens that ask for them.
TEST_F(PairingDoubleTest, TheWholeWalkEndsConfirmed) {
    using Kind = CeremonyScreen::State::Kind;
    step("start", QStringLiteral("new"));
    // Ends the test if start failed, because state() would then dereference an empty screen.
    ASSERT_EQ(model->pairingFailure(), std::nullopt);
    EXPECT_EQ(state(), Kind::waitingForHub);
    step("status");
    EXPECT_EQ(state(), Kind::codeShown);
    EXPECT_EQ(model->pairing()->code, QStringLiteral("428913"));
    step("confirm");
    // This wait is told from the first one by its title, which depends on the screen's step and
    // not on its state alone.
    EXPECT_EQ(model->pairingText(*model->pairing()).title,
              QStringLiteral("Waiting for the new revision"));
    step("status");
    EXPECT_EQ(state(), Kind::passkey);
    EXPECT_EQ(model->pairing()->keys.size(), 2);
    step("sign");
    EXPECT_EQ(state(), Kind::confirmed);
    EXPECT_EQ(model->pairingText(*model->pairing()).body,
              QStringLiteral("Your network now lists studio-linux with its keys."));
    EXPECT_EQ(model->pairingFailure(), std::nullopt);
    EXPECT_FALSE(model->pairingBusy());
}

TEST_F(PairingDoubleTest, StepsOutOfTurnAreRefusedWithTheEnginesCodes) {
    using Kind = CeremonyScreen::State::Kind;
    plan({{QStringLiteral("can_sign"), false}});
    step("start", QStringLiteral("new"));
    // The repeated start is refused, and the screen from the first one must stay.
    step("start", QStringLiteral("new"));
    EXPECT_EQ(model->pairingFailure(),
              (Failure{QStringLiteral("ceremony-in-progress"), std::nullopt}));
    EXPECT_EQ(state(), Kind::waitingForHub);
    step("status");
    step("confirm");
    step("status");
    ASSERT_EQ(state(), Kind::passkey);
    EXPECT_FALSE(model->pairing()->canSign);
    // Sent although the screen says canSign is false; the refusal arrives as a failure code and
    // the passkey screen stays.
    step("sign");
    EXPECT_EQ(model->pairingFailure(), (Failure{QStringLiteral("hub-not-ready"), std::nullopt}));
    // The codes were confirmed long ago, yet this counts as a success: it clears the failure and
    // returns the current screen, not an earlier one.
    step("confirm");
    EXPECT_EQ(model->pairingFailure(), std::nullopt) << "a late step shows where pairing stands";
    EXPECT_EQ(state(), Kind::passkey);
}

TEST_F(PairingDoubleTest, ALatePollDoesNotUndoACancel) {
    // Delays only the status reply, so the cancel below can overtake it.
    plan({{QStringLiteral("delay"), QJsonObject{{QStringLiteral("status"), 2}}}},
         {{"state", "waiting-for-hub"}, {"secondsLeft", 600}});
    // QCoro tasks start running when called, so both steps are under way before either is waited
    // for. The poll does not make the model busy, so the cancel is not dropped.
    QCoro::Task<> polling = model->pairingStep(QStringLiteral("status"));
    QCoro::Task<> cancelling = model->pairingStep(QStringLiteral("cancel"));
    QCoro::waitFor(std::move(polling));
    QCoro::waitFor(std::move(cancelling));
    // Asks the engine afresh, so the check covers what it has stored: had the slow poll written
    // its old screen back, "waiting-for-hub" would return here.
    step("status");
    EXPECT_EQ(state(), CeremonyScreen::State::Kind::notPaired);
}

TEST_F(PairingDoubleTest, RefusalsAndEngineFailuresReachTheWindow) {
    // "refuse" turns the pairing into a refusal that arrives as a screen, while "fail" makes the
    // named step return an error code. The test shows the two reaching the model by separate
    // routes.
    plan({{QStringLiteral("refuse"), QStringLiteral("other-estate")},
          {QStringLiteral("fail"),
           QJsonObject{{QStringLiteral("sign"), QStringLiteral("hub-not-ready")}}}});
    step("start", QStringLiteral("new"));
    step("status");
    EXPECT_EQ(model->pairingText(*model->pairing()).body,
              QStringLiteral("The other machine belongs to another network. Nothing was added."));
    step("sign");
    // Guards the dereference on the next line.
    ASSERT_TRUE(model->pairingFailure());
    EXPECT_EQ(model->pairingFailure()->code, QStringLiteral("hub-not-ready"));
    // The failed sign sets a failure beside the refused screen and does not replace it.
    EXPECT_EQ(model->pairing()->state.kind(), CeremonyScreen::State::Kind::refused);
}

} // namespace
} // namespace tarnwick

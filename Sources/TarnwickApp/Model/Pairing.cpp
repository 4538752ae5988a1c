#include "TarnwickApp/Model/Model.h"

#include "TarnwickApp/Model/Lookup.h"

namespace tarnwick {
namespace {

constexpr double ceremonyTimeout = 30;

bool isPoll(const QString& op) {
    return op == QStringLiteral("status");
}

} // namespace

QCoro::Task<> Model::pairingStep(QString op, std::optional<QString> role) {
    const std::optional<TextMap> request = CeremonyScreen::input(op, role);
    if (!request)
        co_return;
    // A poll may run beside a step; a second step is dropped, not queued.
    if (pairingBusy_ && !isPoll(op))
        co_return;
    if (!isPoll(op))
        assign(pairingBusy_, true, &Model::pairingBusyChanged);
    const QPointer<Model> alive(this);
    std::optional<QJsonObject> reply;
    std::exception_ptr error;
    try {
        reply = co_await call(QStringLiteral("ceremony"), *request, ceremonyTimeout);
    } catch (...) {
        error = std::current_exception();
    }
    // A status request of a closed window may come back after the model is gone.
    if (!alive)
        co_return;
    if (reply)
        showPairingScreen(*reply, op);
    else
        assign(pairingFailure_, std::optional(failureOf(error)), &Model::pairingFailureChanged);
    if (!isPoll(op))
        assign(pairingBusy_, false, &Model::pairingBusyChanged);
}

void Model::showPairingScreen(const QJsonObject& reply, const QString& op) {
    std::optional<CeremonyScreen> screen = CeremonyScreen::fromAnswer(reply);
    if (!screen) {
        assign(pairingFailure_,
               std::optional(Failure{QStringLiteral("backend-invalid-response"), {}}),
               &Model::pairingFailureChanged);
        return;
    }
    assign(pairing_, std::move(screen), &Model::pairingChanged);
    // A poll that succeeds keeps an earlier failure on show.
    if (!isPoll(op))
        assign(pairingFailure_, std::nullopt, &Model::pairingFailureChanged);
}

Model::PairingText Model::pairingText(const CeremonyScreen& screen) const {
    const Lookup lookup{languageCode()};
    const PlaceholderValues values{
        {QStringLiteral("seconds"), QString::number(screen.secondsLeft.value_or(0))},
        {QStringLiteral("machine"), screen.machine.value_or(QString())}};
    const auto shown = [&](const QString& title, const QString& body) {
        return PairingText{lookup.plain(title), lookup.text(body, values)};
    };
    using Kind = CeremonyScreen::State::Kind;
    switch (screen.state.kind()) {
    case Kind::notPaired:
        return shown(
            QStringLiteral("Pair this machine"),
            QStringLiteral("Add this machine to your network. Both machines will show a six-digit "
                           "code, and you check that they match."));
    case Kind::hubUnreachable:
        if (screen.hub == QStringLiteral("not-ready"))
            return shown(QStringLiteral("Waiting for the hub"),
                         QStringLiteral(
                             "The network's hub does not run pairing yet. Nothing was sent and no "
                             "machine was added. Cancel, and pair again once the hub is ready."));
        return shown(
            QStringLiteral("Waiting for the hub"),
            QStringLiteral("The network's hub did not answer. Nothing was sent and no machine was "
                           "added. Check the connection, then try again."));
    case Kind::waitingForHub:
        if (screen.step == QStringLiteral("revision"))
            return shown(QStringLiteral("Waiting for the new revision"),
                         QStringLiteral("The codes match. The machine already in your network now "
                                        "signs a revision that lists this one; it arrives through "
                                        "the hub. {seconds} s left."));
        return shown(
            QStringLiteral("Waiting for the other machine"),
            QStringLiteral(
                "Open pairing on a machine that is already in your network. This one waits "
                "{seconds} s more."));
    case Kind::codeShown:
        return shown(
            QStringLiteral("Compare the codes"),
            QStringLiteral(
                "Both screens must show the same six digits. If they differ, someone may be "
                "in between: stop the pairing."));
    case Kind::passkey:
        return shown(QStringLiteral("Sign with your passkey"),
                     QStringLiteral(
                         "Your passkey signs a revision that adds {machine} to your network. Check "
                         "that these keys are the new machine's before you sign:"));
    case Kind::confirmed:
        return shown(QStringLiteral("Pairing complete"),
                     QStringLiteral("Your network now lists {machine} with its keys."));
    case Kind::refused:
        return {lookup.plain(QStringLiteral("Pairing stopped")), pairingReason(screen.group)};
    case Kind::expired:
        return shown(QStringLiteral("The pairing expired"),
                     QStringLiteral("Ten minutes passed before both machines finished. Nothing "
                                    "was added; start again on both machines."));
    case Kind::unknown:
        return {lookup.plain(QStringLiteral("Pair this machine")),
                message(QStringLiteral("backend-failed"), screen.state.text())};
    }
    Q_UNREACHABLE();
    return {};
}

QString Model::pairingReason(const std::optional<QString>& group) const {
    static const QHash<QString, QString> sentences{
        {QStringLiteral("codes-differ"),
         QStringLiteral("You said the codes differ. Nothing was added. Check for anyone between "
                        "the machines, then start again on both.")},
        {QStringLiteral("aborted"),
         QStringLiteral("The other machine stopped the pairing. Nothing was added.")},
        {QStringLiteral("other-estate"),
         QStringLiteral("The other machine belongs to another network. Nothing was added.")},
        {QStringLiteral("not-listed"),
         QStringLiteral("The network's new revision does not list this machine with the keys it "
                        "showed. Nothing was added.")},
        {QStringLiteral("trusted-not-listed"),
         QStringLiteral("The network's new revision no longer lists the machine you paired with. "
                        "Nothing was added.")},
    };
    const QString other = QStringLiteral(
        "A message did not match what its machine had promised, so the pairing stopped. Nothing "
        "was added; start again on both machines.");
    return Lookup{languageCode()}.plain(group ? sentences.value(*group, other) : other);
}

QList<PairingAction> Model::pairingActions(const CeremonyScreen& screen) const {
    const Lookup lookup{languageCode()};
    const auto button = [&](const QString& label, const QString& op, bool prominent,
                            bool enabled = true, std::optional<QString> role = std::nullopt) {
        return PairingAction{lookup.plain(label), op, std::move(role), prominent, enabled};
    };
    const QString cancel = QStringLiteral("cancel");
    using Kind = CeremonyScreen::State::Kind;
    switch (screen.state.kind()) {
    case Kind::notPaired:
        return {button(QStringLiteral("Start pairing"), QStringLiteral("start"), true, true,
                       QStringLiteral("new"))};
    case Kind::hubUnreachable:
    case Kind::waitingForHub:
        return {button(QStringLiteral("Cancel pairing"), cancel, false)};
    case Kind::codeShown:
        return {button(QStringLiteral("The codes match"), QStringLiteral("confirm"), true),
                button(QStringLiteral("They differ"), QStringLiteral("differ"), false)};
    case Kind::passkey:
        return {button(QStringLiteral("Sign with passkey"), QStringLiteral("sign"), true,
                       screen.canSign),
                button(QStringLiteral("Cancel pairing"), cancel, false)};
    case Kind::refused:
    case Kind::expired:
        // "Start again" is a cancel too: what follows is whatever screen the engine sends next.
        return {button(QStringLiteral("Start again"), cancel, true)};
    case Kind::confirmed:
    case Kind::unknown:
        return {};
    }
    Q_UNREACHABLE();
    return {};
}

QString Model::pairingMessage(const Failure& failure) const {
    static const QHash<QString, QString> texts{
        {QStringLiteral("hub-not-ready"),
         QStringLiteral("Your passkey signs on the hub's page, which is not live yet. Nothing has "
                        "been signed.")},
        {QStringLiteral("device-keys-refused"),
         QStringLiteral("This machine's keys could not be read or created. Run `project-tarnwick "
                        "full node --init` in a terminal to see why.")},
        {QStringLiteral("ceremony-in-progress"),
         QStringLiteral("A pairing is already under way on this machine.")},
    };
    const auto text = texts.constFind(failure.code);
    if (text == texts.constEnd())
        return message(failure.code, failure.detail);
    return Lookup{languageCode()}.plain(*text);
}

} // namespace tarnwick

#include "Forwarder.h"

#include "AccessibilityService.h"

#include <QDBusPendingCallWatcher>

namespace tarnwick::relay {
namespace {

// Shorter than a caller's own default wait, so the caller hears why no answer came.
constexpr int answerLimitMs = 20'000;

} // namespace

Forwarder::Forwarder(const QDBusConnection& desktop, QObject* parent)
    : QDBusVirtualObject(parent), desktop_(desktop) {}

bool Forwarder::handleMessage(const QDBusMessage& call, const QDBusConnection& caller) {
    if (call.type() != QDBusMessage::MethodCallMessage)
        return false;
    if (const std::optional<Refusal> refused = refusal(call)) {
        caller.send(call.createErrorReply(refused->name, refused->message));
        return true;
    }
    QDBusMessage handedOn =
        QDBusMessage::createMethodCall(serviceName, objectPath, call.interface(), call.member());
    handedOn.setArguments(call.arguments());
    call.setDelayedReply(true);
    auto* watcher = new QDBusPendingCallWatcher(desktop_.asyncCall(handedOn, answerLimitMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [call, caller, watcher] {
        const QDBusMessage answer = watcher->reply();
        caller.send(answer.type() == QDBusMessage::ReplyMessage
                        ? call.createReply(answer.arguments())
                        : call.createErrorReply(answer.errorName(), answer.errorMessage()));
        watcher->deleteLater();
    });
    return true;
}

QString Forwarder::introspect(const QString& /*path*/) const {
    return {};
}

} // namespace tarnwick::relay

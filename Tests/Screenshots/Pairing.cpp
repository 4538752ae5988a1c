#include "EngineDouble.h"
#include "Screenshot.h"

#include "TarnwickApp/Model/Model.h"
#include "TarnwickApp/Shell/WindowRegistry.h"

#include <QJsonArray>

using namespace std::chrono_literals;

namespace tarnwick::screenshots {
namespace {

// The engine double answers every ceremony step with this screen.
std::function<void(const QString&)> ceremony(const QJsonObject& plan) {
    return [plan](const QString& workspace) {
        writeDoubleState(workspace, QStringLiteral("ceremony"),
                         {{QStringLiteral("screen"),
                           QJsonObject{{QStringLiteral("state"), QStringLiteral("not-paired")}}},
                          {QStringLiteral("plan"), plan}});
    };
}

std::function<void(const QString&)> screen(const QString& state, QJsonObject fields = {}) {
    // Built when the picture is taken: the states are registered before the schema exists.
    return [state, fields](const QString& workspace) mutable {
        fields.insert(QStringLiteral("schema"), CeremonyScreen::schema);
        fields.insert(QStringLiteral("state"), state);
        ceremony({{QStringLiteral("raw"), QJsonObject{{QStringLiteral("screen"), fields}}}})(
            workspace);
    };
}

// The window asks for the status as soon as it is shown; the picture waits for the answer,
// so that no request is still out when the application goes.
QCoro::Task<> answered(Stage& stage) {
    const Model& model = *stage.context.model;
    while (!model.pairing() && !model.pairingFailure())
        co_await stage.pause(50ms);
    co_await stage.pause(200ms);
}

const QJsonObject codes{{QStringLiteral("code"), QStringLiteral("428913")},
                        {QStringLiteral("fingerprint"), QStringLiteral("estate-5d2c")},
                        {QStringLiteral("machine"), QStringLiteral("studio-linux")}};

QJsonObject passkey() {
    QJsonObject fields = codes;
    fields.insert(
        QStringLiteral("keys"),
        QJsonArray{
            QJsonObject{{QStringLiteral("kid"), QStringLiteral("sig-7f3a")},
                        {QStringLiteral("fingerprint"), QStringLiteral("SHA256:9c1e4b7a2d")}},
            QJsonObject{{QStringLiteral("kid"), QStringLiteral("box-21c0")},
                        {QStringLiteral("fingerprint"), QStringLiteral("SHA256:41f0aa93be")}}});
    return fields;
}

State pairing(const char* name, std::function<void(const QString&)> prepare) {
    return {QStringLiteral("pairing-") + QString::fromLatin1(name), WindowRegistry::pairing,
            std::move(prepare), answered};
}

const Registration pairingStates{{
    pairing("not-paired", screen(QStringLiteral("not-paired"))),
    pairing("hub-not-ready", screen(QStringLiteral("hub-unreachable"),
                                    {{QStringLiteral("hub"), QStringLiteral("not-ready")}})),
    pairing("waiting",
            screen(QStringLiteral("waiting-for-hub"), {{QStringLiteral("secondsLeft"), 540}})),
    pairing("codes", screen(QStringLiteral("code-shown"), codes)),
    pairing("revision", screen(QStringLiteral("waiting-for-hub"),
                               {{QStringLiteral("step"), QStringLiteral("revision")},
                                {QStringLiteral("secondsLeft"), 95}})),
    pairing("passkey", screen(QStringLiteral("passkey"), passkey())),
    pairing("confirmed", screen(QStringLiteral("confirmed"), codes)),
    pairing("refused", screen(QStringLiteral("refused"),
                              {{QStringLiteral("group"), QStringLiteral("codes-differ")},
                               {QStringLiteral("reason"), QStringLiteral("codes differ")}})),
    pairing("expired", screen(QStringLiteral("expired"))),
    pairing("failure", ceremony({{QStringLiteral("fail"),
                                  QJsonObject{{QStringLiteral("status"),
                                               QStringLiteral("device-keys-refused")}}}})),
}};

} // namespace
} // namespace tarnwick::screenshots

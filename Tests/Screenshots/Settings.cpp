#include "Screenshot.h"

#include "TarnwickApp/Look/Buttons.h"
#include "TarnwickApp/Look/SecureField.h"
#include "TarnwickApp/Look/Segmented.h"
#include "TarnwickApp/Model/Model.h"
#include "TarnwickApp/Settings/PhraseSettings.h"
#include "TarnwickApp/Settings/SettingsView.h"
#include "TarnwickApp/Shell/WindowRegistry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPushButton>

using namespace std::chrono_literals;

namespace tarnwick::screenshots {
namespace {

// Replaces one state or scenario file of the engine double in the workspace.
void writeJson(const QString& path, const QJsonObject& contents) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(contents).toJson());
}

void usageData(const QString& workspace, bool on) {
    writeJson(workspace + QStringLiteral("/double/analytics.json"), {{QStringLiteral("on"), on}});
}

// The double's actions that misbehave instead of answering.
void scenario(const QString& workspace, const QJsonObject& plans) {
    writeJson(workspace + QStringLiteral("/scenario.json"), plans);
}

// Saved and checked, as after pressing Save: connected, ready, with the saved time.
QCoro::Task<> saved(Stage& stage) {
    co_await stage.context.model->saveSettings();
    co_await stage.context.model->loadAnalytics();
    co_await stage.pause(200ms);
}

QList<State> settingsStates() {
    return {
        {QStringLiteral("settings-saved"), WindowRegistry::settings,
         [](const QString& workspace) { usageData(workspace, true); }, saved},
        // The engine does not report its usage-data switch: the section stays empty.
        {QStringLiteral("settings-no-usage-data"), WindowRegistry::settings,
         [](const QString& workspace) {
             scenario(workspace,
                      {{QStringLiteral("analytics"), QJsonObject{{QStringLiteral("exit"), 3}}}});
         },
         saved},
        // Tabbed from the first language to the next: the segment shows the focus ring.
        {QStringLiteral("settings-keyboard-focus"), WindowRegistry::settings,
         [](const QString& workspace) { usageData(workspace, true); },
         [](Stage& stage) -> QCoro::Task<> {
             co_await saved(stage);
             QWidget* window = stage.context.windows->window(WindowRegistry::settings);
             auto* view = window ? window->findChild<SettingsView*>() : nullptr;
             if (view) {
                 QPushButton* first = view->languagePicker()->buttons().first();
                 first->setFocus(Qt::OtherFocusReason);
                 QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                 QApplication::sendEvent(first, &tab);
             }
             co_await stage.pause(200ms);
         }},
        {QStringLiteral("settings-checking"), WindowRegistry::settings,
         [](const QString& workspace) {
             usageData(workspace, false);
             scenario(workspace,
                      {{QStringLiteral("status"), QJsonObject{{QStringLiteral("sleep"), 2}}}});
         },
         [](Stage& stage) -> QCoro::Task<> {
             stage.context.model->saveSettings();
             // Long enough for the usage-data switch, well short of the engine's answer.
             co_await stage.pause(800ms);
         }},
        {QStringLiteral("settings-no-engine"), WindowRegistry::settings,
         [](const QString& workspace) { usageData(workspace, false); },
         [](Stage& stage) -> QCoro::Task<> {
             stage.context.model->setExecutable(
                 QStringLiteral("/opt/nowhere/bin/project-tarnwick"));
             co_await stage.context.model->saveSettings();
             // The usage-data switch asked the double as the window opened.
             co_await stage.pause(500ms);
         }},
        // Two characters are not a phrase: the rule shows under the field, which keeps them.
        // A folder the engine does not know: the message names the command that creates it.
        {QStringLiteral("settings-unknown-workspace"), WindowRegistry::settings,
         [](const QString& workspace) {
             usageData(workspace, true);
             scenario(workspace,
                      {{QStringLiteral("status"),
                        QJsonObject{{QStringLiteral("stdout"),
                                     QStringLiteral("{\"error\":\"unknown-workspace\"}")},
                                    {QStringLiteral("exit"), 1}}}});
         },
         saved},
        {QStringLiteral("settings-phrase-refused"), WindowRegistry::settings,
         [](const QString& workspace) { usageData(workspace, true); },
         [](Stage& stage) -> QCoro::Task<> {
             co_await saved(stage);
             auto* phrase = stage.context.windows->window(WindowRegistry::settings)
                                ->findChild<PhraseSettings*>();
             phrase->field()->setText(QStringLiteral("ab"));
             phrase->saveButton()->click();
             co_await stage.pause(200ms);
         }},
        // The keyring is locked, as after an automatic login.
        {QStringLiteral("settings-keyring-locked"), WindowRegistry::settings,
         [](const QString& workspace) { usageData(workspace, true); }, saved,
         [] { return std::make_shared<PhraseStoreAs>(PhraseStoreAs::Keyring::locked); }},
    };
}

const Registration settings{settingsStates()};

} // namespace
} // namespace tarnwick::screenshots

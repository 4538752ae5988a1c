#include "Screenshot.h"

#include "TarnwickApp/Assistant/AssistantView.h"
#include "TarnwickApp/Assistant/SourcesGroup.h"
#include "TarnwickApp/Assistant/TranscriptView.h"
#include "TarnwickApp/Assistant/TurnView.h"
#include "TarnwickApp/Model/Model.h"
#include "TarnwickApp/Shell/WindowRegistry.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

using namespace std::chrono_literals;

namespace tarnwick::screenshots {
namespace {

AssistantView* assistant(Stage& stage) {
    return stage.context.windows->window(WindowRegistry::assistant)->findChild<AssistantView*>();
}

// Connected, with the first conversation selected and loaded by the window.
QCoro::Task<> connected(Stage& stage) {
    co_await stage.context.model->refresh();
    co_await stage.pause(400ms);
}

QList<State> assistantStates() {
    return {
        {QStringLiteral("assistant-welcome"),
         WindowRegistry::assistant,
         {},
         [](Stage& stage) -> QCoro::Task<> {
             co_await connected(stage);
             stage.context.model->newConversation();
             co_await stage.pause(200ms);
         }},
        // The newest answer with its sources opened.
        {QStringLiteral("assistant-conversation"),
         WindowRegistry::assistant,
         {},
         [](Stage& stage) -> QCoro::Task<> {
             co_await connected(stage);
             const auto& views = assistant(stage)->transcript()->turnViews();
             if (!views.isEmpty() && views.last()->sources())
                 views.last()->sources()->setOpen(true);
             co_await stage.pause(300ms);
         }},
        {QStringLiteral("assistant-working"),
         WindowRegistry::assistant,
         {},
         [](Stage& stage) -> QCoro::Task<> {
             co_await connected(stage);
             Model& model = *stage.context.model;
             model.setQuestion(QStringLiteral("Is the release branch of Harbor API ready?"));
             co_await model.send();
             co_await stage.pause(400ms);
         }},
        // The engine stops with an error: the banner, and the footer reads not connected.
        {QStringLiteral("assistant-failure"), WindowRegistry::assistant,
         [](const QString& workspace) {
             QFile file(QDir(workspace).filePath(QStringLiteral("scenario.json")));
             if (file.open(QIODevice::WriteOnly))
                 file.write(QJsonDocument(QJsonObject{{QStringLiteral("status"),
                                                       QJsonObject{{QStringLiteral("exit"), 3}}}})
                                .toJson());
         },
         [](Stage& stage) -> QCoro::Task<> {
             co_await stage.context.model->refresh();
             co_await stage.pause(300ms);
         }},
    };
}

const Registration assistantScreens{assistantStates()};

} // namespace
} // namespace tarnwick::screenshots

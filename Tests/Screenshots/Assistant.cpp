#include "Screenshot.h"

#include "TarnwickApp/Assistant/AssistantView.h"
#include "TarnwickApp/Assistant/ConversationRow.h"
#include "TarnwickApp/Assistant/Sidebar.h"
#include "TarnwickApp/Assistant/SourcesGroup.h"
#include "TarnwickApp/Assistant/TranscriptView.h"
#include "TarnwickApp/Assistant/TurnView.h"
#include "TarnwickApp/Model/Model.h"
#include "TarnwickApp/Shell/WindowRegistry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>

using namespace std::chrono_literals;

namespace tarnwick::screenshots {
namespace {

AssistantView* assistant(Stage& stage) {
    return stage.context.windows->window(WindowRegistry::assistant)->findChild<AssistantView*>();
}

// Connected, with the first conversation selected and loaded by the window.
QCoro::Task<> connected(Stage& stage) {
    const Model& model = *stage.context.model;
    co_await stage.context.model->refresh();
    // The window loads the selected conversation after the refresh, sooner or later by the load
    // of the machine: its turns are waited for, up to a limit.
    for (int tries = 0;
         tries < 100 && model.selected() && assistant(stage)->transcript()->turnViews().isEmpty();
         ++tries)
        co_await stage.pause(100ms);
    co_await stage.pause(400ms);
}

// A conversation, put first so the window opens it, whose answer and next step hold words
// longer than a line: a path, a digest and an address.
void addLongWords(const QString& workspace) {
    QFile file(QDir(workspace).filePath(QStringLiteral("double/assistant.json")));
    if (!file.open(QIODevice::ReadOnly))
        return;
    QJsonObject data = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    const QJsonObject answer{
        {QStringLiteral("answer"),
         QStringLiteral("The failing fixture is "
                        "`/home/dana/projects/harbor-api/services/payments/integration_tests/"
                        "fixtures/staging_database_snapshot_2026_12_17_with_every_refund_flow."
                        "json`; its digest "
                        "sha256:9c1e4b7a2d41f0aa93be5d2c0f3e8a1b7c6d5e4f3a2b1c0d9e8f7a6b5c4d3e2f1"
                        " no longer matches the one the test expects.")},
        {QStringLiteral("next_steps"),
         QJsonArray{QStringLiteral(
             "Read https://ci.harbor.example/builds/20261217/jobs/integration_tests/artifacts/"
             "staging_database_snapshot_with_every_refund_flow.log")}},
        {QStringLiteral("model"), QStringLiteral("demo-model-large")},
        {QStringLiteral("cost"), 0.0052}};
    const QJsonObject turn{
        {QStringLiteral("request_id"), QStringLiteral("long-words-request")},
        {QStringLiteral("question"), QStringLiteral("Which fixture breaks test_refund_flow_against_"
                                                    "staging_database_with_pool_of_twenty?")},
        {QStringLiteral("status"), QStringLiteral("completed")},
        {QStringLiteral("job_id"), QStringLiteral("long-words-job")},
        {QStringLiteral("answer"), answer}};
    QJsonArray conversations = data.value(QStringLiteral("conversations")).toArray();
    conversations.prepend(QJsonObject{
        {QStringLiteral("id"), QStringLiteral("conv-long-words")},
        {QStringLiteral("title"), QStringLiteral("Which fixture breaks the refund test?")},
        {QStringLiteral("project_id"), QStringLiteral("harbor-api")},
        {QStringLiteral("turns"), QJsonArray{turn}}});
    data.insert(QStringLiteral("conversations"), conversations);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QJsonDocument(data).toJson());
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
        {QStringLiteral("assistant-long-words"), WindowRegistry::assistant, addLongWords,
         [](Stage& stage) -> QCoro::Task<> {
             co_await connected(stage);
             co_await stage.pause(1500ms);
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
        // A question asked in the demo, answered, with its sources opened.
        {QStringLiteral("assistant-live-answer"),
         WindowRegistry::assistant,
         {},
         [](Stage& stage) -> QCoro::Task<> {
             co_await connected(stage);
             Model& model = *stage.context.model;
             model.newConversation();
             model.setQuestion(QStringLiteral("Which projects need attention?"));
             co_await model.send();
             while (model.busy() || model.turns().isEmpty() ||
                    model.turns().last().status == QStringLiteral("working"))
                 co_await stage.pause(200ms);
             co_await stage.pause(400ms);
             const auto& views = assistant(stage)->transcript()->turnViews();
             if (!views.isEmpty() && views.last()->sources())
                 views.last()->sources()->setOpen(true);
             co_await stage.pause(300ms);
         }},
        // Delete Conversation… asks first.
        {QStringLiteral("assistant-delete"),
         WindowRegistry::assistant,
         {},
         [](Stage& stage) -> QCoro::Task<> {
             co_await connected(stage);
             Model& model = *stage.context.model;
             if (model.selected())
                 model.setDeleting(*model.selected());
             co_await stage.pause(300ms);
         }},
        // Tabbed from the first conversation to the next: the keyboard's focus ring shows.
        {QStringLiteral("assistant-keyboard-focus"),
         WindowRegistry::assistant,
         {},
         [](Stage& stage) -> QCoro::Task<> {
             co_await connected(stage);
             const QList<ConversationRow*> rows = assistant(stage)->sidebar()->rows();
             if (!rows.isEmpty()) {
                 rows.first()->setFocus(Qt::OtherFocusReason);
                 QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                 QApplication::sendEvent(rows.first(), &tab);
             }
             co_await stage.pause(200ms);
         }},
        // The first answer given the keyboard focus, a few words selected with the keys: the
        // caret at the selection's end.
        {QStringLiteral("assistant-answer-caret"),
         WindowRegistry::assistant,
         {},
         [](Stage& stage) -> QCoro::Task<> {
             co_await connected(stage);
             const auto& turns = assistant(stage)->transcript()->turnViews();
             QWidget* answer = turns.isEmpty()
                                   ? nullptr
                                   : turns.first()->findChild<QWidget*>(QStringLiteral("answer"));
             if (answer) {
                 answer->setFocus(Qt::TabFocusReason);
                 for (int word = 0; word < 4; ++word) {
                     QKeyEvent key(QEvent::KeyPress, Qt::Key_Right,
                                   Qt::ControlModifier | Qt::ShiftModifier);
                     QApplication::sendEvent(answer, &key);
                 }
             }
             co_await stage.pause(200ms);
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

#include "EngineDouble.h"
#include "Screenshot.h"

#include "TarnwickApp/Dashboard/WebController.h"
#include "TarnwickApp/Model/Model.h"
#include "TarnwickApp/Shell/WindowRegistry.h"

#include <QDir>
#include <QFile>

using namespace std::chrono_literals;

namespace tarnwick::screenshots {
namespace {

// The engine double answers with this plan (fail, server, always_on, ...).
std::function<void(const QString&)> plan(const QJsonObject& plan) {
    return [plan](const QString& workspace) {
        writeDoubleState(workspace, QStringLiteral("dashboard"), {{QStringLiteral("plan"), plan}});
    };
}

// The window asks for the dashboard state as soon as it is shown; the picture waits for the
// answer and for the page it loads.
QCoro::Task<> settled(Stage& stage) {
    const Model& model = *stage.context.model;
    while (std::holds_alternative<DashboardMode::Checking>(model.dashboardMode().value))
        co_await stage.pause(50ms);
    co_await stage.pause(300ms);
    while (stage.context.web->isLoading())
        co_await stage.pause(50ms);
    co_await stage.pause(700ms);
}

QCoro::Task<> live(Stage& stage) {
    co_await settled(stage);
    // The live server the double starts is ended with the rest of the picture's processes.
    co_await stage.context.model->dashboardAction(QStringLiteral("serve"), Model::serveTimeout);
    co_await settled(stage);
}

QCoro::Task<> pageFailed(Stage& stage) {
    co_await settled(stage);
    QFile::remove(stage.workspace + QStringLiteral("/dashboard/index.html"));
    stage.context.web->reload();
    co_await settled(stage);
}

const Registration dashboard{{
    State{QStringLiteral("dashboard-saved-pages"), WindowRegistry::dashboard, {}, settled},
    State{QStringLiteral("dashboard-port-busy"), WindowRegistry::dashboard,
          plan({{QStringLiteral("server"), QStringLiteral("other-workspace")}}), settled},
    State{QStringLiteral("dashboard-live"), WindowRegistry::dashboard, {}, live},
    State{QStringLiteral("dashboard-page-failed"), WindowRegistry::dashboard, {}, pageFailed},
    State{QStringLiteral("dashboard-not-built"), WindowRegistry::dashboard,
          [](const QString& workspace) {
              QDir(workspace + QStringLiteral("/dashboard")).removeRecursively();
          },
          settled},
    State{QStringLiteral("dashboard-unavailable"), WindowRegistry::dashboard,
          plan({{QStringLiteral("fail"),
                 QJsonObject{{QStringLiteral("dashboard"), QStringLiteral("unknown-workspace")}}}}),
          settled},
}};

} // namespace
} // namespace tarnwick::screenshots

#include "TarnwickApp/Dashboard/DashboardTasks.h"

#include "TarnwickApp/Dashboard/WebController.h"
#include "TarnwickApp/Model/Model.h"

namespace tarnwick {

QCoro::Task<> refreshThenReload(QPointer<Model> model, QPointer<WebController> web) {
    co_await model->refreshDashboard();
    if (web)
        web->reload();
}

QCoro::Task<> rebuildThenReload(QPointer<Model> model, QPointer<WebController> web) {
    co_await model->dashboardAction(QStringLiteral("build"), Model::buildTimeout);
    if (web)
        web->reload();
}

} // namespace tarnwick

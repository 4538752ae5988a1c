// The application side of the dashboard benchmark: the application's own objects (model on
// the engine test double, web controller, windows) open the dashboard on a saved workspace and
// print "painted" once the first page has loaded and answered a script, the same moment
// web-floor reports. With --hide it then hides every window and idles.
//     dashboard-probe WORKSPACE [--hide]
#include "TarnwickApp/Dashboard/DashboardPage.h"
#include "TarnwickApp/Dashboard/WebController.h"
#include "TarnwickApp/Model/Model.h"
#include "TarnwickApp/Shell/Launch.h"
#include "TarnwickApp/Shell/TarnwickApp.h"
#include "TarnwickApp/Shell/WindowRegistry.h"

#include <QApplication>
#include <QJsonObject>
#include <QWebEnginePage>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv) {
    using namespace tarnwick;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication qt(argc, argv);
    setUpApplication(qt);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: dashboard-probe WORKSPACE [--hide]\n");
        return 2;
    }
    const bool hide = arguments.contains(QStringLiteral("--hide"));
    const QJsonObject stored{{QStringLiteral("executable"), QStringLiteral(TARNWICK_TEST_ENGINE)},
                             {QStringLiteral("workspace"), arguments.at(1)}};
    // No trusted engine: the secret watch asks nothing of the double while the probe idles.
    TarnwickApp app({QStringLiteral("dashboard-probe")},
                    std::make_unique<Model>(
                        std::make_shared<MemoryDefaults>(stored), std::nullopt,
                        [] { return QStringList{QStringLiteral("en")}; },
                        std::shared_ptr<PhraseStore>(), Clock::steady(),
                        [] { return std::optional<QString>(); }));
    // The view is made once the window has shown its first frame; the page is watched from then.
    WebController* web = app.context().web;
    bool painted = false;
    QObject::connect(web, &WebController::viewCreated, web, [&] {
        QWebEnginePage* page = web->page();
        QObject::connect(page, &QWebEnginePage::loadFinished, page, [&, page](bool ok) {
            if (!ok || painted)
                return;
            painted = true;
            page->runJavaScript(QStringLiteral("1"), [&app, hide](const QVariant&) {
                std::printf("painted\n");
                std::fflush(stdout);
                if (hide) {
                    for (const auto& [id, window] : app.context().windows->windows())
                        window->hide();
                }
            });
        });
    });
    app.context().windows->open(WindowRegistry::dashboard);
    return QApplication::exec();
}

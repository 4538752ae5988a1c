#include "TarnwickApp/Model/Model.h"
#include "TarnwickApp/Shell/ActivationToken.h"
#include "TarnwickApp/Shell/ApplicationDelegate.h"
#include "TarnwickApp/Shell/Launch.h"
#include "TarnwickApp/Shell/QuitDeadline.h"
#include "TarnwickApp/Shell/QuitOnTerminate.h"
#include "TarnwickApp/Shell/SingleInstance.h"
#include "TarnwickApp/Shell/TarnwickApp.h"
#include "TarnwickApp/Shell/ToolkitLanguage.h"

#include "TarnwickCore/Bridge/RunningChildren.h"
#include "TarnwickCore/Secrets/KeychainPhraseStore.h"
#include "TarnwickPlatform/Defaults.h"

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    using namespace tarnwick;
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    catchTerminate();
    // The hand-over comes before the display connection, so a second launch ends quickly.
    SingleInstance instance(SingleInstance::standardFolders());
    const bool background = ApplicationDelegate::isBackgroundLaunch(arguments);
    switch (instance.handOver(background ? QByteArray() : SingleInstance::reopen(launchToken()))) {
    case SingleInstance::HandOver::answered:
        return 0;
    case SingleInstance::HandOver::silent:
        std::fprintf(stderr, "Project Tarnwick is already running but does not answer.\n");
        return 1;
    case SingleInstance::HandOver::none:
        break;
    }

    // The dashboard's web view shares its graphics context with the rest of the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QByteArray launchToken = takeLaunchToken();
    setUpApplication(app);
    quitOnTerminate();
    if (!instance.listen())
        std::fprintf(stderr,
                     "Project Tarnwick could not make %s (%s) nor use another private folder; "
                     "a second launch will not find this one.\n",
                     QFile::encodeName(instance.obstacle().path).constData(),
                     std::strerror(instance.obstacle().error));
    const auto defaults = std::make_shared<JsonFileDefaults>();
    loadToolkitTranslations(toolkitLanguage(*defaults, Localization::systemPreferredLanguages()));
    TarnwickApp tarnwick(QApplication::arguments(),
                         std::make_unique<Model>(defaults, std::nullopt,
                                                 Localization::systemPreferredLanguages,
                                                 std::make_shared<KeychainPhraseStore>()));
    QObject::connect(&instance, &SingleInstance::reopenRequested, &tarnwick.delegate(),
                     [&tarnwick](const QByteArray& token) { tarnwick.delegate().reopen(token); });
    tarnwick.start(launchToken);
    const int code = QApplication::exec();
    // The quit step ran as the event loop ended.
    QuitDeadline::arm(code);
    // Engine calls still running end with the application, well within its deadline.
    RunningChildren::endAll(QuitDeadline::grace / 2);
    return code;
}

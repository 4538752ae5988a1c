#include "TarnwickApp/Model/Model.h"
#include "TarnwickApp/Shell/Launch.h"
#include "TarnwickApp/Shell/TarnwickApp.h"

#include "TarnwickCore/Secrets/KeychainPhraseStore.h"
#include "TarnwickPlatform/Defaults.h"

#include <QApplication>

int main(int argc, char** argv) {
    using namespace tarnwick;
    QApplication app(argc, argv);
    setUpApplication(app);
    TarnwickApp tarnwick(QApplication::arguments(),
                         std::make_unique<Model>(std::make_shared<JsonFileDefaults>(), std::nullopt,
                                                 Localization::systemPreferredLanguages,
                                                 std::make_shared<KeychainPhraseStore>()));
    tarnwick.start();
    return QApplication::exec();
}

/*
 * Builds the application's shared objects, gathers their addresses in one context and hands that
 * to the windows, the delegate and the commands. `start` then runs the launch sequence through the
 * delegate.
 */
#include "TarnwickApp/Shell/TarnwickApp.h"

#include "TarnwickApp/Dashboard/WebController.h"
#include "TarnwickApp/Model/Model.h"
#include "TarnwickApp/Shell/AppCommands.h"
#include "TarnwickApp/Shell/ApplicationDelegate.h"
#include "TarnwickApp/Shell/Scenes.h"
#include "TarnwickApp/Shell/WindowRegistry.h"
#include "TarnwickApp/Upkeep/LoginItem.h"
#include "TarnwickApp/Upkeep/Updates.h"
#include "TarnwickPlatform/Bundle.h"
#include "TarnwickPlatform/XdgAutostart.h"

#include <QDir>

namespace tarnwick {

TarnwickApp::TarnwickApp(const QStringList& arguments, std::unique_ptr<Model> model)
    : model_(std::move(model)),
      loginItem_(std::make_unique<LoginItem>(std::make_shared<JsonFileDefaults>(),
                                             AppLog::standard(QDir::homePath()),
                                             std::make_shared<XdgAutostart>())),
      web_(std::make_unique<WebController>()),
      updates_(std::make_unique<Updates>(
          Updates::Setup::standard(std::make_shared<JsonFileDefaults>(), Bundle::main(),
                                   AppLog::standard(QDir::homePath())))),
      windows_(std::make_unique<WindowRegistry>(*model_)) {
    // These pointers must be in place before `addScenes`, whose factories copy the context or its
    // pointers; one filled in later would stay null for them.
    context_.model = model_.get();
    context_.web = web_.get();
    context_.loginItem = loginItem_.get();
    context_.updates = updates_.get();
    context_.windows = windows_.get();
    addScenes(*windows_, context_);
    delegate_ = std::make_unique<ApplicationDelegate>(context_, arguments);
    commands_ = std::make_unique<AppCommands>(context_, *delegate_);
}

// The windows go before the model they show.
TarnwickApp::~TarnwickApp() {
    // Reverse order of creation: the commands were given the delegate, and both were given a
    // context that points at the windows. The other objects follow as members, the model last.
    commands_.reset();
    delegate_.reset();
    windows_.reset();
}

void TarnwickApp::start(const QByteArray& token) {
    delegate_->didFinishLaunching(token);
}

} // namespace tarnwick

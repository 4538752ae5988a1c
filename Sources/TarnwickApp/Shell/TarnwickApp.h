#pragma once

#include "TarnwickApp/Shell/AppContext.h"

#include <QByteArray>
#include <QStringList>

#include <memory>

namespace tarnwick {

class AppCommands;
class ApplicationDelegate;

// The application: the shared objects created once for the whole run, the windows and the
// delegate.
class TarnwickApp final {
public:
    TarnwickApp(const QStringList& arguments, std::unique_ptr<Model> model);
    ~TarnwickApp();

    const AppContext& context() const { return context_; }
    ApplicationDelegate& delegate() { return *delegate_; }
    AppCommands& commands() { return *commands_; }
    // Runs the launch sequence; the event loop does the rest. `token` is the launch's
    // activation token, empty when it brought none.
    void start(const QByteArray& token = {});

private:
    std::unique_ptr<Model> model_;
    std::unique_ptr<LoginItem> loginItem_;
    std::unique_ptr<WebController> web_;
    std::unique_ptr<Updates> updates_;
    std::unique_ptr<WindowRegistry> windows_;
    AppContext context_;
    std::unique_ptr<ApplicationDelegate> delegate_;
    std::unique_ptr<AppCommands> commands_;
};

} // namespace tarnwick

#include "Screenshot.h"

#include "TarnwickApp/Model/Model.h"
#include "TarnwickApp/Shell/WindowRegistry.h"

using namespace std::chrono_literals;

namespace tarnwick::screenshots {
namespace {

// Every window as the shell opens it, connected to the demo engine.
QList<State> shellStates() {
    QList<State> states;
    for (const QString& id :
         {WindowRegistry::dashboard, WindowRegistry::assistant, WindowRegistry::pairing,
          WindowRegistry::secret, WindowRegistry::settings}) {
        states.append({id + QStringLiteral("-window"), id, {}, [](Stage& stage) -> QCoro::Task<> {
                           co_await stage.context.model->refresh();
                           co_await stage.pause(200ms);
                       }});
    }
    return states;
}

const Registration shell{shellStates()};

} // namespace
} // namespace tarnwick::screenshots

#include "Screenshot.h"

#include "TarnwickApp/Shell/WindowRegistry.h"
#include "TarnwickApp/Upkeep/LoginItem.h"

using namespace std::chrono_literals;

namespace tarnwick::screenshots {
namespace {

// Outside an application bundle there is nothing to start at login, so registering fails and
// the dashboard shows the banner about it.
const Registration loginItem{{
    {QStringLiteral("dashboard-login-item-not-allowed"),
     WindowRegistry::dashboard,
     {},
     [](Stage& stage) -> QCoro::Task<> {
         stage.context.loginItem->apply();
         co_await stage.pause(1500ms);
     }},
}};

} // namespace
} // namespace tarnwick::screenshots

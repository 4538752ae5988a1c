/*
 * Describes the application's five windows to the registry: title, sizes, shortcut, a factory that
 * builds the content and a hook for when the window is shown. The factories may run after the
 * registration has returned, so they hold the context's pointers by value; the objects behind them
 * must live as long as a window can still be built.
 */
#include "TarnwickApp/Shell/Scenes.h"

#include "TarnwickApp/Assistant/AssistantView.h"
#include "TarnwickApp/Dashboard/DashboardView.h"
#include "TarnwickApp/Model/Model.h"
#include "TarnwickApp/Pairing/PairingView.h"
#include "TarnwickApp/Secret/SecretPromptView.h"
#include "TarnwickApp/Settings/SettingsView.h"
#include "TarnwickApp/Shell/WindowRegistry.h"

#include <QKeySequence>

namespace tarnwick {

namespace {

// The settings window edits the model and the login item; without the latter it stays empty.
WindowRegistry::ContentFactory settingsContent(const AppContext& context) {
    if (!context.loginItem)
        return {};
    // The pointers are dereferenced only when the window is built. Just the login item is checked
    // above, so the model must be set in the context.
    return [model = context.model, loginItem = context.loginItem]() -> QWidget* {
        return new SettingsView(*model, *loginItem);
    };
}

// The dashboard window shows the application's one web view; without it the window stays empty.
WindowRegistry::ContentFactory dashboardContent(const AppContext& context) {
    if (!context.web)
        return {};
    // Copies the whole context, so a pointer the caller sets after `addScenes` is not seen here;
    // the registry's own pointer must already be filled in.
    return [context]() -> QWidget* { return new DashboardView(context, context.windows); };
}

} // namespace

// One entry per window. A window whose content factory is empty shows its title and size
// over an empty content area.
void addScenes(WindowRegistry& registry, const AppContext& context) {
    Model* model = context.model;
    // Without a web view the content factory is empty, yet the hook still starts the secret watch,
    // since it needs the model alone.
    registry.addScene(WindowRegistry::dashboard, {.titleKey = QStringLiteral("Dashboard"),
                                                  .defaultSize = {1320, 860},
                                                  .minimumSize = std::nullopt,
                                                  .content = dashboardContent(context),
                                                  .shortcut = QKeySequence(Qt::CTRL | Qt::Key_1),
                                                  .shown = [model] { model->startSecretWatch(); }});
    registry.addScene(WindowRegistry::assistant,
                      {.titleKey = QStringLiteral("Assistant"),
                       .defaultSize = {1080, 760},
                       .minimumSize = QSize(900, 620),
                       .content =
                           [context] {
                               // Taken out as a pointer of its own because the view's callback may
                               // outlive this factory call: the view names a window by its id and
                               // the registry opens it.
                               WindowRegistry* windows = context.windows;
                               return new AssistantView(
                                   *context.model,
                                   [windows](const QString& id) { windows->open(id); });
                           },
                       .shortcut = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A),
                       .shown = {}});
    registry.addScene(WindowRegistry::pairing,
                      {.titleKey = QStringLiteral("Pair this machine"),
                       .defaultSize = {620, 560},
                       .minimumSize = QSize(480, 440),
                       .content = [model] { return new PairingView(*model); },
                       .shortcut = {},
                       .shown = {},
                       .escapeCloses = true});
    registry.addScene(WindowRegistry::secret,
                      {.titleKey = QStringLiteral("Secret request"),
                       .defaultSize = {600, 520},
                       .minimumSize = QSize(520, 460),
                       .content = [model] { return new SecretPromptView(*model); },
                       .shortcut = {},
                       .shown = {},
                       .escapeCloses = true});
    // Whether this window has content is settled at registration: a login item added to the
    // context later does not fill it.
    registry.addScene(WindowRegistry::settings, {.titleKey = QStringLiteral("Settings"),
                                                 .defaultSize = {600, 560},
                                                 .minimumSize = std::nullopt,
                                                 .content = settingsContent(context),
                                                 .shortcut = settingsShortcut,
                                                 .shown = {},
                                                 .escapeCloses = true});
}

} // namespace tarnwick

#include "TarnwickApp/Shell/AppCommands.h"

#include "TarnwickApp/Dashboard/WebController.h"
#include "TarnwickApp/Model/Model.h"
#include "TarnwickApp/Shell/ApplicationCommands.h"
#include "TarnwickApp/Shell/ApplicationDelegate.h"
#include "TarnwickApp/Shell/ConversationCommands.h"
#include "TarnwickApp/Shell/DashboardCommands.h"
#include "TarnwickApp/Shell/Mnemonics.h"
#include "TarnwickApp/Shell/QuietMenuMoves.h"
#include "TarnwickApp/Shell/WindowCommands.h"
#include "TarnwickApp/Shell/WindowRegistry.h"
#include "TarnwickApp/Upkeep/UpdateCommands.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

namespace tarnwick {

AppCommands::AppCommands(const AppContext& context, ApplicationDelegate& delegate, QObject* parent)
    : QObject(parent), context_(context), file_(std::make_unique<QMenu>()),
      dashboard_(std::make_unique<QMenu>()), window_(std::make_unique<QMenu>()),
      help_(std::make_unique<QMenu>()) {
    Model& model = *context_.model;
    WindowRegistry& windows = *context_.windows;
    const auto open = [&windows](const QString& id) { windows.open(id); };
    delegate.setOpenWindow(open);
    model.setOpenWindow(open);

    groups_ = {new ConversationCommands(file_.get(), model, open, this),
               new ApplicationCommands(file_.get(), help_.get(), model, open, this),
               new DashboardCommands(dashboard_.get(), model, context_.web, open, this),
               new WindowCommands(window_.get(), windows, this)};
    // The update item follows About, the Help menu's last item so far.
    if (context_.updates) {
        auto* update = new UpdateCommands(model, *context_.updates, this);
        update->addTo(*help_, help_->actions().value(help_->actions().size() - 1));
    }

    for (const auto changed :
         {&Model::languageChanged, &Model::busyChanged, &Model::connectingChanged,
          &Model::selectedChanged, &Model::conversationsChanged, &Model::dashboardModeChanged,
          &Model::dashboardWorkingChanged})
        connect(&model, changed, this, &AppCommands::refresh);
    // The page items follow the web view's history and page.
    if (WebController* web = context_.web) {
        for (const auto changed :
             {&WebController::canGoBackChanged, &WebController::canGoForwardChanged,
              &WebController::isLoadingChanged})
            connect(web, changed, this, &AppCommands::refresh);
    }
    connect(&windows, &WindowRegistry::windowCreated, this,
            [this](const QString&, QWidget* window) { attach(window); });
    refresh();
    for (const auto& [id, window] : windows.windows())
        attach(window);
    quietMenuMoves();
}

AppCommands::~AppCommands() = default;

QList<QMenu*> AppCommands::menus() const {
    return {file_.get(), dashboard_.get(), window_.get(), help_.get()};
}

void AppCommands::refresh() {
    const Lookup lookup{context_.model->languageCode()};
    // An unchanged title keeps its underlined letter, so every menu bar is not laid out anew.
    const auto title = [&lookup](QMenu* menu, const QString& key) {
        if (withoutMnemonic(menu->title()) != lookup.plain(key))
            menu->setTitle(lookup.plain(key));
    };
    title(file_.get(), QStringLiteral("File"));
    title(dashboard_.get(), QStringLiteral("Dashboard"));
    title(window_.get(), QStringLiteral("Window"));
    title(help_.get(), QStringLiteral("Help"));
    for (CommandGroup* group : groups_)
        group->refresh(lookup);
    markTitles(menus());
    for (QMenu* menu : menus())
        markItems(*menu);
    for (const auto& [shared, own] : windowMenus_) {
        if (own && own->title() != shared->title())
            own->setTitle(shared->title());
    }
}

// Each window shows menus of its own over the shared actions, so that a screen reader finds a
// window's menus in that window and F10 opens the menus of the window that has the keyboard.
void AppCommands::attach(QWidget* window) {
    auto* main = qobject_cast<QMainWindow*>(window);
    if (!main)
        return;
    windowMenus_.removeIf([](const auto& entry) { return entry.second.isNull(); });
    for (QMenu* shared : menus()) {
        QMenu* own = main->menuBar()->addMenu(shared->title());
        own->addActions(shared->actions());
        // Items that change their text on their own get their letters back before they show.
        connect(own, &QMenu::aboutToShow, this, [own] { markItems(*own); });
        windowMenus_.append({shared, QPointer<QMenu>(own)});
    }
    // F10 opens the first menu on its first item, as on the desktop's other applications.
    auto* firstMenu = new QShortcut(QKeySequence(Qt::Key_F10), main);
    connect(firstMenu, &QShortcut::activated, main, [main] {
        QAction* title = main->menuBar()->actions().value(0);
        main->menuBar()->setActiveAction(title);
        QMenu* menu = title ? title->menu() : nullptr;
        if (!menu)
            return;
        for (QAction* item : menu->actions()) {
            if (!item->isSeparator() && item->isVisible() && item->isEnabled()) {
                menu->setActiveAction(item);
                return;
            }
        }
    });
}

} // namespace tarnwick

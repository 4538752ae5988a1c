#include "TarnwickApp/Shell/WindowRegistry.h"

#include "TarnwickApp/Look/AccessibleTexts.h"
#include "TarnwickApp/Model/Lookup.h"
#include "TarnwickApp/Model/Model.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QScreen>
#include <QShortcut>
#include <QVariant>

#include <algorithm>

namespace tarnwick {
namespace {

const char* const identifierProperty = "tarnwickWindowIdentifier";
// What a window manager's title bar and borders may add around a window.
constexpr int titleAllowance = 40;
constexpr int borderAllowance = 8;

} // namespace

WindowRegistry::WindowRegistry(Model& model, QObject* parent) : QObject(parent), model_(model) {
    connect(&model_, &Model::languageChanged, this, &WindowRegistry::retitle);
}

WindowRegistry::~WindowRegistry() {
    for (const auto& [id, window] : windows())
        delete window;
}

void WindowRegistry::addScene(const QString& id, Scene scene) {
    if (!scenes_.contains(id))
        order_.append(id);
    scenes_.insert(id, std::move(scene));
}

const WindowRegistry::Scene* WindowRegistry::scene(const QString& id) const {
    const auto found = scenes_.constFind(id);
    return found == scenes_.constEnd() ? nullptr : &found.value();
}

QWidget* WindowRegistry::open(const QString& id) {
    QWidget* window = showWithoutActivating(id);
    if (!window)
        return nullptr;
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
    return window;
}

QWidget* WindowRegistry::showWithoutActivating(const QString& id) {
    QWidget* existing = window(id);
    QWidget* shown = existing ? existing : create(id);
    if (shown)
        shown->show();
    return shown;
}

QWidget* WindowRegistry::window(const QString& id) const {
    for (const auto& [windowId, window] : windows_) {
        if (windowId == id && window)
            return window;
    }
    return nullptr;
}

QList<QPair<QString, QWidget*>> WindowRegistry::windows() const {
    QList<QPair<QString, QWidget*>> live;
    for (const auto& [id, window] : windows_) {
        if (window)
            live.append({id, window.data()});
    }
    return live;
}

QString WindowRegistry::identifier(const QWidget* window) {
    return window ? window->property(identifierProperty).toString() : QString();
}

QWidget* WindowRegistry::create(const QString& id) {
    const Scene* found = scene(id);
    if (!found)
        return nullptr;
    auto* window = new QMainWindow;
    window->setProperty(identifierProperty, id);
    window->setWindowTitle(title(*found));
    window->resize(found->defaultSize);
    QWidget* content = found->content ? found->content() : new QWidget;
    // The content's own minimum: the menu bar and a toolbar come on top of it.
    if (found->minimumSize)
        content->setMinimumSize(*found->minimumSize);
    window->setCentralWidget(content);
    addClosingKeys(window, found->escapeCloses);
    place(window);
    window->installEventFilter(this);
    windows_.removeIf([](const auto& entry) { return entry.second.isNull(); });
    windows_.append({id, QPointer<QWidget>(window)});
    emit windowCreated(id, window);
    return window;
}

void WindowRegistry::addClosingKeys(QWidget* window, bool escape) {
    QList<QKeySequence> keys{QKeySequence(Qt::CTRL | Qt::Key_W)};
    if (escape)
        keys.append(QKeySequence(Qt::Key_Escape));
    for (const QKeySequence& key : keys) {
        auto* shortcut = new QShortcut(key, window);
        connect(shortcut, &QShortcut::activated, window, &QWidget::close);
    }
}

void WindowRegistry::place(QWidget* window) {
    const QWidget* active = QApplication::activeWindow();
    QScreen* screen = active ? active->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The window manager's frame is not known before the window is shown; this leaves room
    // for a title bar and borders.
    const QSize frameAllowance(2 * borderAllowance, titleAllowance + borderAllowance);
    window->resize(window->size()
                       .expandedTo(window->minimumSizeHint())
                       .boundedTo(area.size() - frameAllowance));
    QRect frame(QPoint(), window->size() + frameAllowance);
    frame.moveCenter(area.center());
    window->move(std::max(frame.left(), area.left()), std::max(frame.top(), area.top()));
}

bool WindowRegistry::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        const Scene* found = scene(identifier(qobject_cast<QWidget*>(watched)));
        if (found && found->shown)
            found->shown();
    }
    return QObject::eventFilter(watched, event);
}

QString WindowRegistry::title(const Scene& scene) const {
    return Lookup{model_.languageCode()}.plain(scene.titleKey);
}

// Once every window has drawn its texts in the new language, a running screen reader hears
// that they changed.
void WindowRegistry::retitle() {
    for (const auto& [id, window] : windows()) {
        if (const Scene* found = scene(id))
            window->setWindowTitle(title(*found));
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            for (const auto& [id, window] : windows()) {
                if (window->isVisible())
                    announceTexts(window);
            }
        },
        Qt::QueuedConnection);
}

} // namespace tarnwick

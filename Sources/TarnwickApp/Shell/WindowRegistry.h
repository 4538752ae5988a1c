#pragma once

#include "TarnwickApp/Look/Windows.h"

#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace tarnwick {

class Model;

// Stands for the desktop's window-opening action: one top-level window per identifier,
// created on the first `open` and brought forward afterwards. Each window is a QMainWindow
// whose central widget is the scene's content, so a screen can add its toolbar to `window()`.
class WindowRegistry : public QObject, public Windows {
    Q_OBJECT
public:
    static inline const QString dashboard = QStringLiteral("dashboard");
    static inline const QString assistant = QStringLiteral("assistant");
    static inline const QString pairing = QStringLiteral("pairing");
    static inline const QString secret = QStringLiteral("secret");
    static inline const QString settings = QStringLiteral("settings");

    // Builds the content of a new window; the window takes ownership of what it returns.
    using ContentFactory = std::function<QWidget*()>;

    struct Scene {
        // The English catalog key of the title, looked up in the model's language.
        QString titleKey;
        QSize defaultSize;
        // Of the content, below the menu bar and any toolbar.
        std::optional<QSize> minimumSize;
        ContentFactory content;
        // Opens or brings forward the window from the menus; empty for none.
        QKeySequence shortcut;
        // Runs each time the window is shown.
        std::function<void()> shown;
        // Escape closes the window as its close button does; Ctrl+W closes every window.
        bool escapeCloses = false;
    };

    explicit WindowRegistry(Model& model, QObject* parent = nullptr);
    // The windows have no parent widget, so the registry closes and deletes them.
    ~WindowRegistry() override;

    void addScene(const QString& id, Scene scene);
    // The identifiers of the scenes, in the order they were added.
    QStringList sceneIds() const { return order_; }
    const Scene* scene(const QString& id) const;
    // Creates the window once, or shows, restores and raises the existing one, then
    // activates it. Returns the window (null for an unknown identifier).
    QWidget* open(const QString& id) override;
    // Shows the window as the desktop shows an application's first window at start: created
    // when needed and shown, without raising or activating it.
    QWidget* showWithoutActivating(const QString& id);
    // The window of this identifier when it has been created and not destroyed.
    QWidget* window(const QString& id) const;
    // Every live window with its identifier, in creation order.
    QList<QPair<QString, QWidget*>> windows() const override;
    // The identifier a window was created for, empty for any other widget.
    static QString identifier(const QWidget* window);
    // Has Ctrl+W close `window`, and Escape too when `escape` holds.
    static void addClosingKeys(QWidget* window, bool escape);

signals:
    void windowCreated(const QString& id, QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* create(const QString& id);
    // Sizes and centres a new window within the available area of the screen it opens on.
    static void place(QWidget* window);
    QString title(const Scene& scene) const;
    void retitle();

    Model& model_;
    QHash<QString, Scene> scenes_;
    QStringList order_;
    QList<QPair<QString, QPointer<QWidget>>> windows_;
};

} // namespace tarnwick

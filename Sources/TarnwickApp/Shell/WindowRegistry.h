#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tarnwick {

class Model;

// Stands for the desktop's window-opening action: one top-level window per identifier,
// created on the first `open` and brought forward afterwards.
class WindowRegistry : public QObject {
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
        std::optional<QSize> minimumSize;
        ContentFactory content;
    };

    explicit WindowRegistry(Model& model, QObject* parent = nullptr);

    void addScene(const QString& id, Scene scene);
    // Creates the window once, or shows, restores and raises the existing one, then
    // activates it. Returns the window (null for an unknown identifier).
    QWidget* open(const QString& id);
    // The window of this identifier when it has been created and not destroyed.
    QWidget* window(const QString& id) const;
    // Every live window with its identifier, in creation order.
    QList<QPair<QString, QWidget*>> windows() const;
    // The identifier a window was created for, empty for any other widget.
    static QString identifier(const QWidget* window);

signals:
    void windowCreated(const QString& id, QWidget* window);

private:
    void retitle();

    Model& model_;
    QHash<QString, Scene> scenes_;
    QList<QPair<QString, QPointer<QWidget>>> windows_;
};

} // namespace tarnwick

#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QEventLoop;
class QWidget;

namespace tarnwick {

class PageDialog;
class WebController;

// Runs a page's alert, confirm and prompt dialogs over the dashboard window. A dialog waits,
// unseen, while the window is closed and appears when it is shown again; closing the window
// or quitting ends the open one as dismissed. The dialog leaves the window free to be closed
// and its menus to be used: a page that opens one dialog after another never traps the person.
// A page may open one while another of its dialogs is open (a frame in another process, or the
// page reloaded meanwhile): the view takes input again only once the last of them has ended.
class PageDialogs final : public QObject {
    Q_OBJECT
public:
    struct Answer {
        bool accepted = false;
        // The prompt's field when accepted.
        QString text;
    };

    explicit PageDialogs(WebController& web);

    // `cancel` is the Cancel button's text, none for an alert; `field` the prompt's default.
    Answer ask(const QString& message, const std::optional<QString>& cancel,
               const std::optional<QString>& field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether the window is shown, after waiting for it when it is not.
    bool waitForWindow(const QPointer<QWidget>& window);
    Answer run(QWidget* window, const QString& message, const std::optional<QString>& cancel,
               const std::optional<QString>& field);

    WebController& web_;
    // The dialogs being asked, shown or still waiting for the window.
    int asking_ = 0;
    QList<QPointer<PageDialog>> shown_;
    QList<QEventLoop*> waiting_;
    bool quitting_ = false;
};

} // namespace tarnwick

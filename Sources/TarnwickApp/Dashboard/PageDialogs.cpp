#include "TarnwickApp/Dashboard/PageDialogs.h"

#include "TarnwickApp/Dashboard/PageDialog.h"
#include "TarnwickApp/Dashboard/WebController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QWebEngineView>

namespace tarnwick {

PageDialogs::PageDialogs(WebController& web) : web_(web) {
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { quitting_ = true; });
}

// The page stays as it is meanwhile: it must not be frozen before the answer is back.
PageDialogs::Answer PageDialogs::ask(const QString& message, const std::optional<QString>& cancel,
                                     const std::optional<QString>& field) {
    const QPointer<QWidget> window = web_.view()->window();
    web_.pageDialogOpened();
    if (asking_++ == 0)
        window->installEventFilter(this);
    Answer answer;
    if (waitForWindow(window))
        answer = run(window, message, cancel, field);
    if (--asking_ == 0 && window)
        window->removeEventFilter(this);
    web_.pageDialogClosed();
    return answer;
}

// Quitting ends the wait as it ends every event loop.
bool PageDialogs::waitForWindow(const QPointer<QWidget>& window) {
    if (!window->isVisible() && !quitting_) {
        QEventLoop loop;
        connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
        waiting_.append(&loop);
        loop.exec(QEventLoop::DialogExec);
        waiting_.removeOne(&loop);
    }
    return window && window->isVisible() && !quitting_;
}

// Not modal: the window behind stays the person's to close. Only the page waits, so the view
// takes no input until the answer is back.
PageDialogs::Answer PageDialogs::run(QWidget* window, const QString& message,
                                     const std::optional<QString>& cancel,
                                     const std::optional<QString>& field) {
    const QPointer<QWebEngineView> view = web_.view();
    const QPointer<PageDialog> dialog = new PageDialog(message, cancel, field, window);
    shown_.append(dialog);
    view->setEnabled(false);
    QEventLoop loop;
    connect(dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    dialog->show();
    // The keyboard answers it: Enter, Escape and the field of a prompt.
    dialog->activateWindow();
    loop.exec(QEventLoop::DialogExec);
    shown_.removeIf([&dialog](const QPointer<PageDialog>& one) { return !one || one == dialog; });
    if (view && shown_.isEmpty())
        view->setEnabled(true);
    Answer answer;
    if (dialog) {
        answer.accepted = dialog->result() == QDialog::Accepted;
        answer.text = dialog->fieldText();
    }
    delete dialog;
    return answer;
}

bool PageDialogs::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        for (QEventLoop* loop : std::as_const(waiting_))
            loop->quit();
    } else if (event->type() == QEvent::Close) {
        for (const QPointer<PageDialog>& dialog : std::as_const(shown_)) {
            if (dialog)
                dialog->reject();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tarnwick

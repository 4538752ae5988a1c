#include "TarnwickApp/Upkeep/Updates.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace tarnwick {

void Updates::start() {
    check();
    if (schedule_)
        schedule_->request_stop();
    schedule_.emplace();
    checkPeriodically(QPointer<Updates>(this), clock_, schedule_->get_token());
    if (!inputMonitor_) {
        QCoreApplication::instance()->installEventFilter(this);
        inputMonitor_ = true;
    }
    if (!idleTimer_) {
        idleTimer_.emplace();
        tickWhileIdle(QPointer<Updates>(this), clock_, idleTimer_->get_token());
    }
}

QCoro::Task<> Updates::checkPeriodically(QPointer<Updates> updates, std::shared_ptr<Clock> clock,
                                         std::stop_token stop) {
    while (!stop.stop_requested()) {
        co_await clock->sleep(checkEvery, stop);
        if (!updates || stop.stop_requested())
            co_return;
        updates->check();
        updates->promptIfDue();
    }
}

QCoro::Task<> Updates::tickWhileIdle(QPointer<Updates> updates, std::shared_ptr<Clock> clock,
                                     std::stop_token stop) {
    while (!stop.stop_requested()) {
        co_await clock->sleep(IdleRestart::every, stop);
        if (!updates || stop.stop_requested())
            co_return;
        updates->idleTick();
    }
}

void Updates::idleTick() {
    promptIfDue();
    const bool onScreen = windowOnScreen();
    const bool isActive = active();
    const QDateTime now = now_();
    if (onScreen || isActive)
        lastSeen_ = now;
    const IdleRestart::Observation observation{
        .staged = staged_.has_value(),
        .windowOnScreen = onScreen,
        .active = isActive,
        .workInFlight = workInFlight(),
        .lastSeen = lastSeen_,
        .lastInput = lastInput_,
    };
    if (IdleRestart::shouldRestart(observation, now) && check())
        restart(QStringLiteral("idle"), RestartHelper::Mode::background);
}

bool Updates::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
        lastInput_ = now_();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool Updates::anyTitledWindowOnScreen() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [](const QWidget* window) {
        return titled(window) && window->isVisible() && !window->isMinimized();
    });
}

bool Updates::titled(const QWidget* window) {
    const Qt::WindowType type = window->windowType();
    return (type == Qt::Window || type == Qt::Dialog) &&
           !window->windowFlags().testFlag(Qt::FramelessWindowHint);
}

bool Updates::applicationActive() {
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

} // namespace tarnwick

#include "Screenshot.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

namespace tarnwick::screenshots {

QCoro::Task<> Stage::pause(std::chrono::milliseconds time) const {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(time);
    co_await timer;
}

QList<State>& registered() {
    static QList<State> states;
    return states;
}

Registration::Registration(QList<State> states) {
    registered().append(states);
}

} // namespace tarnwick::screenshots

#include "TarnwickApp/Pairing/StatusPolling.h"

#include "TarnwickApp/Model/Model.h"

namespace tarnwick {

void StatusPolling::start() {
    stop();
    running_.emplace();
    run(QPointer<Model>(&model_), model_.clock(), running_->get_token());
}

void StatusPolling::stop() {
    if (running_)
        running_->request_stop();
    running_.reset();
}

QCoro::Task<> StatusPolling::run(QPointer<Model> model, std::shared_ptr<Clock> clock,
                                 std::stop_token stop) {
    while (model && !stop.stop_requested()) {
        co_await model->pairingStep(QStringLiteral("status"));
        if (stop.stop_requested())
            break;
        co_await clock->sleep(pause, stop);
    }
}

} // namespace tarnwick

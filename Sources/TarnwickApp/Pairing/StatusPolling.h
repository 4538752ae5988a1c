#pragma once

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>

namespace tarnwick {

class Clock;
class Model;

// Keeps the pairing screen fresh while the window is shown: asks for the ceremony's status at
// once, then again after a pause that follows each answer, until stopped.
class StatusPolling {
public:
    static constexpr std::chrono::seconds pause{5};

    explicit StatusPolling(Model& model) : model_(model) {}
    ~StatusPolling() { stop(); }
    StatusPolling(const StatusPolling&) = delete;
    StatusPolling& operator=(const StatusPolling&) = delete;

    // Starts a new loop, with a request at once; an earlier loop is stopped first.
    void start();
    // A loop waiting for the engine ends when the answer arrives; a pause ends at once.
    void stop();
    bool running() const { return running_.has_value(); }

private:
    static QCoro::Task<> run(QPointer<Model> model, std::shared_ptr<Clock> clock,
                             std::stop_token stop);

    Model& model_;
    std::optional<std::stop_source> running_;
};

} // namespace tarnwick

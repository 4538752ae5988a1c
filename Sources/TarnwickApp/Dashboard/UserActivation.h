#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <chrono>

class QWebEnginePage;

namespace tarnwick {

// The person's activations of a page's view, counted as the browser counts them before it lets
// a page open a popup: a mouse press (its release and the click belong to it), a key press that
// is neither an auto-repeat nor Escape, and a tap. Each lets one link leave within its lifespan.
// Only the input the application hands the view counts, so nothing the page prints, prevents or
// delays makes or keeps one.
class UserActivation final : public QObject {
    Q_OBJECT
public:
    // As long as the browser keeps an activation.
    static constexpr std::chrono::milliseconds lifespan{5'000};

    explicit UserActivation(const QWebEnginePage& page);

    // Spends the activation: whether a fresh one was there.
    bool take();
    // A new document starts without one.
    void forget() { since_.invalidate(); }
    // Tests wait less than the people do.
    void setLifespan(std::chrono::milliseconds lifespan) { lifespan_ = lifespan; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const QWebEnginePage& page_;
    QElapsedTimer since_;
    std::chrono::milliseconds lifespan_ = lifespan;
};

} // namespace tarnwick

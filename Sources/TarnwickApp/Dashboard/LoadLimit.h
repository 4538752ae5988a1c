#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>

class QWebEnginePage;

namespace tarnwick {

// The time limit of a page's main-frame navigations, each one from its start: a link, a
// script's navigation, a form, back and forward, Reload and the first open. It runs out when
// the main document has not arrived within the limit, or when the page's process stopped
// answering; once the document has arrived, what still loads are its parts, and the limit starts
// over for them, so a process that stops answering later is still noticed. The document's time
// origin is read by a script in a world of the application's own, out of the pages' reach.
class LoadLimit final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds limit{60'000};

    explicit LoadLimit(QWebEnginePage& page);

    void start();
    void stop();
    // Tests wait less than the people do.
    void setLimit(std::chrono::milliseconds limit);

signals:
    // The main document did not arrive in time; the page's process still answers.
    void timedOut();
    // The page's process, which answered before, did not answer in time.
    void hung();

private:
    void ask();
    void decide();
    void learnShownDocument(double before);

    QWebEnginePage& page_;
    std::chrono::milliseconds limit_ = limit;
    // The page's process is asked this long before the limit.
    std::chrono::milliseconds answerWait_;
    QTimer ask_;
    QTimer decide_;
    // The time origin of the document shown when the navigation started or the last load ended.
    double shown_ = 0;
    // Which question an answer belongs to; a late answer to an earlier one counts for nothing.
    int question_ = 0;
    // The time origin of the page's document, once the page's process has answered.
    std::optional<double> answer_;
    // The page's process that answered last.
    qint64 answering_ = 0;
};

} // namespace tarnwick

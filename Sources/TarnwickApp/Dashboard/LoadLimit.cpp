#include "TarnwickApp/Dashboard/LoadLimit.h"

#include <QDateTime>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <algorithm>
#include <limits>

namespace tarnwick {
namespace {

// A page's process that answers at all answers a script this short in a moment, also while the
// machine is busy.
constexpr std::chrono::milliseconds longestAnswer{10'000};
// A page's own navigation begins in its process a moment before the application hears of it.
constexpr double newDocumentSlackMs = 1'000;
// When the page's document began, in milliseconds since the epoch; the empty document a new
// view starts with, which no load brought, answers 0.
const QString timeOrigin =
    QStringLiteral("document.URL === 'about:blank' ? 0 : performance.timeOrigin");

} // namespace

LoadLimit::LoadLimit(QWebEnginePage& page) : page_(page) {
    ask_.setSingleShot(true);
    decide_.setSingleShot(true);
    connect(&ask_, &QTimer::timeout, this, &LoadLimit::ask);
    connect(&decide_, &QTimer::timeout, this, &LoadLimit::decide);
    setLimit(limit);
}

void LoadLimit::setLimit(std::chrono::milliseconds limit) {
    limit_ = limit;
    answerWait_ = std::min(longestAnswer, limit / 2);
    ask_.setInterval(limit_ - answerWait_);
    decide_.setInterval(answerWait_);
}

// The document shown when a navigation starts, and the one at the end of a load, are known: a
// later silence tells a process that stopped answering from one still starting, and any other
// document is one the running navigation brought. The page's process hears of the new document
// only once its first bytes are in, long after this question.
void LoadLimit::start() {
    decide_.stop();
    ask_.start();
    learnShownDocument(QDateTime::currentMSecsSinceEpoch() - newDocumentSlackMs);
}

void LoadLimit::stop() {
    ask_.stop();
    decide_.stop();
    ++question_;
    learnShownDocument(std::numeric_limits<double>::infinity());
}

// A fast server's document can be in before the page's process hears the question: one that
// began after `before` is the navigation's own, and the one learnt at the last load's end stays.
void LoadLimit::learnShownDocument(double before) {
    const QPointer<LoadLimit> self(this);
    page_.runJavaScript(timeOrigin, QWebEngineScript::ApplicationWorld,
                        [self, before](const QVariant& origin) {
                            if (!self)
                                return;
                            self->answering_ = self->page_.renderProcessPid();
                            if (origin.toDouble() < before)
                                self->shown_ = origin.toDouble();
                        });
}

void LoadLimit::ask() {
    answer_.reset();
    const int question = ++question_;
    const QPointer<LoadLimit> self(this);
    page_.runJavaScript(timeOrigin, QWebEngineScript::ApplicationWorld,
                        [self, question](const QVariant& origin) {
                            if (self && self->question_ == question)
                                self->answer_ = origin.toDouble();
                        });
    decide_.start();
}

void LoadLimit::decide() {
    if (!answer_ && page_.renderProcessPid() == answering_)
        emit hung();
    else if (!answer_ || *answer_ == 0 || *answer_ == shown_)
        emit timedOut();
    else
        ask_.start();
}

} // namespace tarnwick

#pragma once

#include <QDialog>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

class QWebEnginePage;
class QWebEngineView;

namespace tarnwick {

// How long a page may take in a test before it counts as stuck. Only a stuck page comes near
// it: the first load also starts the browser's processes, which takes many seconds on a busy
// machine.
constexpr int pageWaitMs = 60'000;

// The value of a script run in the page, or an invalid value when the page never answered.
QVariant evaluated(QWebEnginePage* page, const QString& script);

// Clicks the middle of the page's element with this id as a person does, with the mouse.
void clickElement(QWebEngineView* view, const QString& id);

// Counts the loads of a page that reached an end (success, failure or stop).
class LoadCounter final : public QObject {
    Q_OBJECT
public:
    explicit LoadCounter(QWebEnginePage* page);
    int started() const { return started_; }
    int ended() const { return ended_; }
    // Waits until `count` loads have ended since the counter was made.
    bool waitForEnded(int count) const;

private:
    int started_ = 0;
    int ended_ = 0;
};

// The dialog shown now, modal or not; null when there is none.
QDialog* shownDialog();
// Answers the next dialog shown, from inside its own event loop.
void answerNextDialog(std::function<void(QDialog*)> answer);
// Clicks the button with this text in a dialog, through a real mouse click.
void clickButton(QDialog* dialog, const QString& text);
QStringList buttonTexts(QDialog* dialog);

// Stands in for the default browser while it lives: records the web addresses handed to it.
class BrowserStandIn final : public QObject {
    Q_OBJECT
public:
    BrowserStandIn();
    ~BrowserStandIn() override;
    const QList<QUrl>& opened() const { return opened_; }

public slots:
    void open(const QUrl& url) { opened_.append(url); }

private:
    QList<QUrl> opened_;
};

} // namespace tarnwick

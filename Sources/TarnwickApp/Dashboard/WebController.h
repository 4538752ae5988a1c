#pragma once

#include "TarnwickCore/Dashboard/Navigation.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEngineView>

#include <chrono>
#include <functional>
#include <optional>

class QWebEngineLoadingInfo;
class QWebEngineProfile;
class QWidget;

namespace tarnwick {

class DashboardPage;
class LoadLimit;

// The application's one web view for the whole run: loads the dashboard pages, hands them the
// interface language, keeps navigation inside the dashboard and mirrors the page's state.
// Starting the web engine takes longer than everything else at launch, so the profile, page and
// view are made by `prepare`, once the dashboard window has shown its first frame, or by the
// first use that needs them.
class WebController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY canGoBackChanged)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY canGoForwardChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(std::optional<QString> loadError READ loadError NOTIFY loadErrorChanged)

public:
    // The name of the persistent profile whose local storage the pages keep across runs.
    static const QString profileName;
    // A page whose process ends again this soon after it ended is not reloaded once more.
    static constexpr std::chrono::milliseconds crashSpacing{60'000};

    explicit WebController(QObject* parent = nullptr);
    ~WebController() override;

    // Makes the profile, page and view when they are not made yet.
    void prepare();
    bool prepared() const { return page_ != nullptr; }
    // The view and its page, made when needed.
    QWebEngineView* view();
    DashboardPage* page();

    // A page dialog waits for the person from here until `pageDialogClosed`: the page must stay
    // as it is until the dialog hands its answer back.
    void pageDialogOpened();
    void pageDialogClosed();

    // Hands the pages of `origin` the language and locale seed: the language script is
    // renewed when either changed, a new origin is loaded, a new seed reloads the same one.
    void show(const DashboardOrigin& origin, bool russian, int seed);
    void load(const DashboardOrigin& origin);
    void reload();
    std::optional<QUrl> currentURL() const;
    // Tests wait less than the people do.
    void setLoadLimit(std::chrono::milliseconds limit);

    const std::optional<DashboardOrigin>& origin() const { return origin_; }
    bool canGoBack() const { return canGoBack_; }
    bool canGoForward() const { return canGoForward_; }
    bool isLoading() const { return isLoading_; }
    const QString& title() const { return title_; }
    const std::optional<QString>& loadError() const { return loadError_; }

    // The newest container of the view; only it may take the view back.
    QPointer<QWidget> host;
    // Called with "en" or "ru" when a finished page reports a language other than the last
    // one handed to or taken from the pages.
    std::function<void(const QString& code)> onPageLocale;
    // Looks up the texts of the page dialogs.
    std::function<QString(const QString& key)> t = [](const QString& key) { return key; };
    // Called after a served page failed to load.
    std::function<void()> onLiveFailure;

signals:
    // The view was made; the newest container takes it.
    void viewCreated();
    void canGoBackChanged();
    void canGoForwardChanged();
    void isLoadingChanged();
    void titleChanged();
    void loadErrorChanged();

private:
    void installScripts(bool russian, int seed);
    void loadingChanged(const QWebEngineLoadingInfo& info);
    void finished();
    void ended(const QWebEngineLoadingInfo& info);
    void failed(const QString& description);
    void readPageLanguage();
    void mirror();
    void readTitle();
    void setLoadError(const std::optional<QString>& error);
    // A page no visible window shows is frozen, or discarded in the middle of a load, so a hidden
    // dashboard runs none of its scripts; a frozen page keeps everything the person did in it
    // and thaws when shown again.
    void settleLifecycle();
    void thaw();
    void resumeLoad();
    void watchLoad(const QUrl& url);
    void loadTimedOut();
    // Ends the page's process, which no longer answers: the next load gets a working one.
    void endHungRenderer();
    // The page's process ended: the page is loaded again, unless its process ended before not
    // long ago, which a page that crashes it each time would repeat for ever.
    void rendererEnded();

    QWebEngineProfile* profile_ = nullptr;
    DashboardPage* page_ = nullptr;
    QPointer<QWebEngineView> view_;
    LoadLimit* loadLimit_ = nullptr;
    // The address of the navigation the limit runs for.
    QUrl watchedUrl_;
    // The load that ran out of time and was ended; how it ends is told already.
    std::optional<QUrl> timedOut_;
    // The page's process is being ended for not answering, not by a crash.
    bool endingRenderer_ = false;
    // The address of the running or last load, and of the load a hidden page was discarded in.
    QUrl loadingUrl_;
    std::optional<QUrl> resumeUrl_;
    // When and on which page the page's process last ended.
    QElapsedTimer lastCrash_;
    QUrl crashedUrl_;
    bool canGoBack_ = false;
    bool canGoForward_ = false;
    bool isLoading_ = false;
    QString title_;
    std::optional<QString> loadError_;
    std::optional<DashboardOrigin> origin_;
    int shownSeed_ = -1;
    std::optional<bool> shownRussian_;
    int openDialogs_ = 0;
};

} // namespace tarnwick

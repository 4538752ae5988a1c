#include "TarnwickApp/Dashboard/WebController.h"

#include "TarnwickApp/Dashboard/DashboardPage.h"
#include "TarnwickApp/Dashboard/EngineSwitches.h"
#include "TarnwickApp/Dashboard/FileReadGuard.h"
#include "TarnwickApp/Dashboard/LoadLimit.h"
#include "TarnwickApp/Dashboard/PageLocaleScript.h"

#include <QAction>
#include <QTextDocumentFragment>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <csignal>
#include <utility>

namespace tarnwick {
namespace {

// Chromium's code for a load that was cancelled or interrupted by another one.
constexpr int abortedLoad = -3;
// What a page that outlived its time limit reports, in the engine's own wording.
const QString timedOut = QStringLiteral("net::ERR_TIMED_OUT");
// What a page whose process ended twice in a row reports.
const QString crashedAgain = QStringLiteral("The page's process ended twice within a minute.");

// Some of the engine's descriptions are templates of its own error pages: only their words
// describe the failure.
QString plainDescription(const QString& text) {
    if (!Qt::mightBeRichText(text))
        return text;
    return QTextDocumentFragment::fromHtml(text).toPlainText().simplified();
}

template <typename T>
void assign(WebController* web, T& field, const T& value, void (WebController::*changed)()) {
    if (field == value)
        return;
    field = value;
    emit(web->*changed)();
}

} // namespace

const QString WebController::profileName = QStringLiteral("dashboard");

WebController::WebController(QObject* parent) : QObject(parent) {}

void WebController::prepare() {
    if (prepared())
        return;
    prepareWebEngineEnvironment();
    profile_ = new QWebEngineProfile(profileName, this);
    profile_->setUrlRequestInterceptor(new FileReadGuard(origin_, this));
    page_ = new DashboardPage(profile_, *this);
    page_->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    // A page that did not load is described by the dashboard's own card, not an error page.
    page_->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    page_->setBackgroundColor(Qt::transparent);
    view_ = new QWebEngineView();
    view_->setPage(page_);
    for (const QWebEnginePage::WebAction action : {QWebEnginePage::Back, QWebEnginePage::Forward})
        connect(page_->action(action), &QAction::changed, this, &WebController::mirror);
    connect(page_, &QWebEnginePage::titleChanged, this, &WebController::readTitle);
    connect(page_, &QWebEnginePage::loadingChanged, this, &WebController::loadingChanged);
    connect(page_, &QWebEnginePage::renderProcessTerminated, this, &WebController::rendererEnded);
    loadLimit_ = new LoadLimit(*page_);
    loadLimit_->setParent(this);
    connect(loadLimit_, &LoadLimit::timedOut, this, &WebController::loadTimedOut);
    connect(loadLimit_, &LoadLimit::hung, this, &WebController::endHungRenderer);
    // The engine tells late or not at all of a load the page starts: the limit runs from the
    // navigation itself.
    connect(page_, &DashboardPage::navigating, this, &WebController::watchLoad);
    connect(page_, &QWebEnginePage::visibleChanged, this, &WebController::settleLifecycle);
    emit viewCreated();
}

QWebEngineView* WebController::view() {
    prepare();
    return view_;
}

DashboardPage* WebController::page() {
    prepare();
    return page_;
}

// The page must go before its profile, and the view before the page.
WebController::~WebController() {
    delete view_;
    delete page_;
}

void WebController::show(const DashboardOrigin& origin, bool russian, int seed) {
    prepare();
    if (seed != shownSeed_ || shownRussian_ != russian)
        installScripts(russian, seed);
    if (origin_ == origin) {
        if (seed != shownSeed_) {
            thaw();
            page_->triggerAction(QWebEnginePage::Reload);
        }
    } else {
        origin_ = origin;
        setLoadError(std::nullopt);
        load(origin);
    }
    shownSeed_ = seed;
    shownRussian_ = russian;
}

void WebController::installScripts(bool russian, int seed) {
    const QString name = QStringLiteral("tarnwick-page-locale");
    for (const QWebEngineScript& old : page_->scripts().find(name))
        page_->scripts().remove(old);
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(pageLocaleScript(russian, seed));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    script.setWorldId(QWebEngineScript::MainWorld);
    page_->scripts().insert(script);
}

void WebController::load(const DashboardOrigin& origin) {
    prepare();
    thaw();
    if (!origin.isLive()) {
        page_->load(origin.base());
        return;
    }
    // Always the engine's current pages, never a copy from the cache.
    QWebEngineHttpRequest request(origin.base());
    request.setHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache"));
    request.setHeader(QByteArrayLiteral("Pragma"), QByteArrayLiteral("no-cache"));
    page_->load(request);
}

void WebController::reload() {
    setLoadError(std::nullopt);
    // A view not made yet has never shown anything: no origin came before it.
    if (!prepared())
        return;
    // Nothing to reload before a document arrived, as after a load that ran out of time.
    if (origin_ && (page_->url().isEmpty() || page_->history()->count() == 0)) {
        load(*origin_);
        return;
    }
    thaw();
    page_->triggerAction(QWebEnginePage::ReloadAndBypassCache);
}

std::optional<QUrl> WebController::currentURL() const {
    if (prepared() && !page_->url().isEmpty())
        return page_->url();
    if (origin_)
        return origin_->base();
    return std::nullopt;
}

void WebController::loadingChanged(const QWebEngineLoadingInfo& info) {
    const bool started = info.status() == QWebEngineLoadingInfo::LoadStartedStatus;
    assign(this, isLoading_, started, &WebController::isLoadingChanged);
    mirror();
    if (started) {
        loadingUrl_ = info.url();
        timedOut_.reset();
        watchLoad(info.url());
        settleLifecycle();
        return;
    }
    // A load that another one interrupted ends after the other one started.
    if (info.url() == watchedUrl_)
        loadLimit_->stop();
    readTitle();
    if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus && !info.isErrorPage())
        finished();
    // A load that ran out of time was told of already, however it ends.
    else if (timedOut_ == info.url())
        timedOut_.reset();
    else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
        ended(info);
    settleLifecycle();
}

void WebController::finished() {
    setLoadError(std::nullopt);
    readPageLanguage();
}

// A server that answers with an error status still answers: its own page is shown, as any other.
// A load that ends without an error ended with the page's process, which tells of itself.
void WebController::ended(const QWebEngineLoadingInfo& info) {
    if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
        finished();
    else if (info.errorCode() != abortedLoad && info.errorCode() != 0)
        failed(plainDescription(info.errorString()));
}

void WebController::failed(const QString& description) {
    setLoadError(description);
    if (origin_ && origin_->isLive() && onLiveFailure)
        onLiveFailure();
}

void WebController::watchLoad(const QUrl& url) {
    watchedUrl_ = url;
    loadLimit_->start();
}

void WebController::loadTimedOut() {
    timedOut_ = watchedUrl_;
    loadLimit_->stop();
    page_->triggerAction(QWebEnginePage::Stop);
    failed(timedOut);
}

void WebController::endHungRenderer() {
    if (const auto pid = static_cast<pid_t>(page_->renderProcessPid()); pid > 0) {
        endingRenderer_ = true;
        ::kill(pid, SIGKILL);
    }
    loadTimedOut();
}

void WebController::rendererEnded() {
    if (std::exchange(endingRenderer_, false))
        return;
    const QUrl url = page_->url();
    if (lastCrash_.isValid() && !lastCrash_.hasExpired(crashSpacing.count()) &&
        crashedUrl_ == url) {
        failed(crashedAgain);
        return;
    }
    lastCrash_.start();
    crashedUrl_ = url;
    reload();
}

void WebController::setLoadLimit(std::chrono::milliseconds limit) {
    prepare();
    loadLimit_->setLimit(limit);
}

void WebController::readPageLanguage() {
    const QPointer<WebController> self(this);
    page_->runJavaScript(QStringLiteral("document.documentElement.lang"),
                         [self](const QVariant& result) {
                             if (!self || result.typeId() != QMetaType::QString)
                                 return;
                             const QString code = result.toString().left(2).toLower();
                             if (code != QStringLiteral("en") && code != QStringLiteral("ru"))
                                 return;
                             const bool russian = code == QStringLiteral("ru");
                             if (self->shownRussian_ == russian)
                                 return;
                             self->shownRussian_ = russian;
                             if (self->onPageLocale)
                                 self->onPageLocale(code);
                         });
}

void WebController::mirror() {
    assign(this, canGoBack_, page_->action(QWebEnginePage::Back)->isEnabled(),
           &WebController::canGoBackChanged);
    assign(this, canGoForward_, page_->action(QWebEnginePage::Forward)->isEnabled(),
           &WebController::canGoForwardChanged);
}

// The document's own title: the engine's title of a page without one is its address.
void WebController::readTitle() {
    const QPointer<WebController> self(this);
    page_->runJavaScript(QStringLiteral("document.title"), [self](const QVariant& result) {
        if (self)
            assign(self.data(), self->title_, result.toString(), &WebController::titleChanged);
    });
}

void WebController::setLoadError(const std::optional<QString>& error) {
    assign(this, loadError_, error, &WebController::loadErrorChanged);
}

void WebController::pageDialogOpened() {
    ++openDialogs_;
}

void WebController::pageDialogClosed() {
    --openDialogs_;
    settleLifecycle();
}

// Never while a dialog of the page waits: its answer would reach a page that no longer runs. A
// page in the middle of a load cannot be frozen, as the load would stall and run out of time:
// it is discarded, which ends its process, and loaded again when shown.
void WebController::settleLifecycle() {
    using State = QWebEnginePage::LifecycleState;
    const State now = page_->lifecycleState();
    State wanted = State::Active;
    if (!page_->isVisible() && openDialogs_ == 0)
        wanted = isLoading_ || now == State::Discarded ? State::Discarded : State::Frozen;
    if (now == wanted)
        return;
    if (wanted == State::Discarded)
        resumeUrl_ = loadingUrl_;
    page_->setLifecycleState(wanted);
    if (now == State::Discarded)
        resumeLoad();
}

// The engine brings a discarded page back with its last document; the load it was discarded in
// the middle of goes on from the start instead.
void WebController::resumeLoad() {
    std::optional<QUrl> url = std::exchange(resumeUrl_, std::nullopt);
    if (!url && page_->history()->count() == 0 && origin_)
        url = origin_->base();
    if (url && origin_ && *url == origin_->base())
        load(*origin_);
    else if (url)
        page_->load(*url);
}

// A frozen page takes no load: it runs again first, until the load has ended.
void WebController::thaw() {
    if (page_->lifecycleState() != QWebEnginePage::LifecycleState::Active)
        page_->setLifecycleState(QWebEnginePage::LifecycleState::Active);
}

} // namespace tarnwick

#include "TarnwickApp/Dashboard/FileReadGuard.h"

namespace tarnwick {

FileReadGuard::FileReadGuard(const std::optional<DashboardOrigin>& origin, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), origin_(origin) {}

void FileReadGuard::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const QUrl url = info.requestUrl();
    if (!url.isLocalFile())
        return;
    const bool inFolder =
        origin_ && !origin_->isLive() && origin_->decide(url) == NavigationDecision::allow;
    info.block(!inFolder);
}

} // namespace tarnwick

#pragma once

#include "TarnwickCore/Dashboard/Navigation.h"

#include <QWebEngineUrlRequestInterceptor>

#include <optional>

namespace tarnwick {

// Lets a saved page read only the files that its folder holds, the same files it may navigate
// to; without it a page's script could read any file the person can. Served pages read no
// files at all.
class FileReadGuard final : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    // `origin` is the controller's current origin, read at every request.
    FileReadGuard(const std::optional<DashboardOrigin>& origin, QObject* parent);
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    const std::optional<DashboardOrigin>& origin_;
};

} // namespace tarnwick

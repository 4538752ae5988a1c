#pragma once

#include "TarnwickCore/Dashboard/Navigation.h"

#include <QString>
#include <QTemporaryDir>
#include <QUrl>

namespace tarnwick {

// The engine test double's dashboard in a throwaway workspace: saved pages built by `serve`
// and the live server it starts on 127.0.0.1, plus a few pages of the tests' own beside them.
class DashboardPages {
public:
    DashboardPages();
    ~DashboardPages();
    DashboardPages(const DashboardPages&) = delete;
    DashboardPages& operator=(const DashboardPages&) = delete;

    const QString& workspace() const { return workspace_; }
    const DashboardOrigin& live() const { return *live_; }
    const DashboardOrigin& saved() const { return *saved_; }
    // A page beside the index page, served live or read from the saved folder.
    QUrl liveUrl(const QString& name) const;
    QUrl savedUrl(const QString& name) const;
    // A served page on a port where nothing answers.
    static DashboardOrigin deadLive();
    // Adds a page of the tests' own beside the index page.
    void write(const QString& name, const QString& html) const;

private:
    QTemporaryDir home_;
    QString workspace_;
    std::optional<DashboardOrigin> live_;
    std::optional<DashboardOrigin> saved_;
    qint64 serverPid_ = 0;
};

} // namespace tarnwick

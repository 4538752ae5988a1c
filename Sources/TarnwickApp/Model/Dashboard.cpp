#include "TarnwickApp/Model/Model.h"

#include "TarnwickApp/Model/Lookup.h"

#include <QLocale>
#include <QRegularExpression>

namespace tarnwick {
namespace {

std::optional<QString> textAt(const QJsonObject& reply, const QString& key) {
    const QJsonValue value = reply.value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// Date, time and zone, without fractional seconds: the only form the engine's build time has.
std::optional<QDateTime> isoDate(const std::optional<QString>& text) {
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:?\\d{2})$"));
    if (!text || !form.match(*text).hasMatch())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(*text, Qt::ISODate);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

} // namespace

DashboardMode Model::mode(const QJsonObject& reply, const QString& workspace) {
    const QString server = textAt(reply, QStringLiteral("server")).value_or(QString());
    const bool portBusy =
        server == QStringLiteral("other-workspace") || server == QStringLiteral("other-account");
    const std::optional<QString> url = textAt(reply, QStringLiteral("url"));
    if (server == QStringLiteral("verified") && url) {
        if (std::optional<DashboardOrigin> origin = DashboardOrigin::live(*url))
            return {DashboardMode::Live{std::move(*origin)}};
    }
    const std::optional<QString> files = textAt(reply, QStringLiteral("files"));
    if (files) {
        if (std::optional<DashboardOrigin> origin = DashboardOrigin::files(*files, workspace)) {
            const QJsonValue alwaysOn = reply.value(QStringLiteral("always_on"));
            return {DashboardMode::Files{std::move(*origin),
                                         isoDate(textAt(reply, QStringLiteral("built_at"))),
                                         alwaysOn.isBool() && alwaysOn.toBool(), portBusy}};
        }
    }
    return {DashboardMode::NotBuilt{portBusy}};
}

QCoro::Task<> Model::refreshDashboard() {
    const QUuid generation = generation_;
    Reply reply = co_await attemptWithin(QStringLiteral("dashboard"), {}, dashboardTimeout);
    if (generation_ != generation)
        co_return;
    if (!reply.error && !reply.object.value(QStringLiteral("server")).isString()) {
        // An engine too old for the dashboard actions.
        const QString text =
            Lookup{languageCode()}.plain(QStringLiteral("engine without the dashboard actions"));
        reply.error = std::make_exception_ptr(BridgeError::incompatible(text));
    }
    if (reply.error) {
        assign(dashboardMode_, DashboardMode{DashboardMode::Unavailable{}},
               &Model::dashboardModeChanged);
        assign(dashboardFailure_, std::optional(failureOf(reply.error)),
               &Model::dashboardFailureChanged);
        co_return;
    }
    assign(dashboardMode_, mode(reply.object, activeWorkspace_), &Model::dashboardModeChanged);
    assign(dashboardBuiltAt_, textAt(reply.object, QStringLiteral("built_at")),
           &Model::dashboardBuiltAtChanged);
    assign(dashboardFailure_, std::nullopt, &Model::dashboardFailureChanged);
}

QCoro::Task<> Model::dashboardAction(QString action, double timeout) {
    if (dashboardWorking_)
        co_return;
    const QUuid generation = generation_;
    assign(dashboardWorking_, true, &Model::dashboardWorkingChanged);
    const Reply reply = co_await attemptWithin(action, {}, timeout);
    if (generation_ != generation)
        co_return;
    if (reply.error) {
        // The mode stays, so a failed server start still shows the saved pages.
        assign(dashboardFailure_, std::optional(failureOf(reply.error)),
               &Model::dashboardFailureChanged);
    } else {
        assign(dashboardMode_, mode(reply.object, activeWorkspace_), &Model::dashboardModeChanged);
        assign(dashboardFailure_, std::nullopt, &Model::dashboardFailureChanged);
    }
    assign(dashboardWorking_, false, &Model::dashboardWorkingChanged);
}

bool Model::canStartServer() const {
    const auto* files = std::get_if<DashboardMode::Files>(&dashboardMode_.value);
    return !dashboardWorking_ && files && !files->portBusy;
}

QString Model::when(const QDateTime& date) const {
    const bool russian = languageCode() == QStringLiteral("ru");
    const QLocale locale(russian ? QLocale::Russian : QLocale::English,
                         russian ? QLocale::Russia : QLocale::UnitedStates);
    const QDateTime local = date.toLocalTime();
    const QString day = locale.toString(local.date(), russian ? QStringLiteral("d MMM yyyy 'г.'")
                                                              : QStringLiteral("MMM d, yyyy"));
    return day + QStringLiteral(", ") + locale.toString(local.time(), QLocale::ShortFormat);
}

} // namespace tarnwick

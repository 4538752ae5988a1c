#include "TarnwickApp/Upkeep/UpdateAlert.h"

#include "TarnwickApp/Look/Windows.h"
#include "TarnwickApp/Model/Lookup.h"
#include "TarnwickApp/Model/Model.h"
#include "TarnwickApp/Upkeep/Updates.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace tarnwick::UpdateAlert {
namespace {

const QString dashboardWindow = QStringLiteral("dashboard");

bool isDashboard(const std::optional<QString>& identifier) {
    return identifier && (*identifier == dashboardWindow ||
                          identifier->startsWith(dashboardWindow + QLatin1Char('-')));
}

template <typename Fits>
std::optional<qsizetype> firstThat(const QList<Candidate>& candidates, Fits fits) {
    for (qsizetype index = 0; index < candidates.size(); ++index) {
        if (fits(candidates[index]))
            return index;
    }
    return std::nullopt;
}

// The top-level widgets in the order they were first shown, which is the order of the
// toolkit's list of windows; never shown ones last.
QWidgetList windowsInOrderShown() {
    QHash<const QWindow*, QWidget*> widgets;
    QWidgetList neverShown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (const QWindow* handle = widget->windowHandle())
            widgets.insert(handle, widget);
        else
            neverShown.append(widget);
    }
    QWidgetList ordered;
    for (const QWindow* window : QGuiApplication::topLevelWindows()) {
        if (QWidget* widget = widgets.value(window))
            ordered.append(widget);
    }
    return ordered + neverShown;
}

} // namespace

std::optional<qsizetype> sheetWindow(const QList<Candidate>& candidates) {
    if (auto dashboard = firstThat(
            candidates, [](const Candidate& c) { return c.visible && isDashboard(c.identifier); }))
        return dashboard;
    if (auto key = firstThat(candidates, [](const Candidate& c) { return c.key && c.visible; }))
        return key;
    return firstThat(candidates, [](const Candidate& c) { return c.visible && c.titled; });
}

QList<QPair<QWidget*, Candidate>> applicationWindows(const Windows* windows) {
    QList<QPair<QString, QWidget*>> ordered =
        windows ? windows->windows() : QList<QPair<QString, QWidget*>>();
    for (QWidget* window : windowsInOrderShown()) {
        const bool listed =
            std::any_of(ordered.cbegin(), ordered.cend(),
                        [window](const auto& entry) { return entry.second == window; });
        if (!listed)
            ordered.append({QString(), window});
    }
    QList<QPair<QWidget*, Candidate>> candidates;
    for (const auto& [identifier, window] : ordered) {
        candidates.append({window,
                           {identifier.isEmpty() ? std::nullopt : std::optional(identifier),
                            window->isVisible() && !window->isMinimized(), Updates::titled(window),
                            window == QApplication::activeWindow()}});
    }
    return candidates;
}

void show(const Model& model, const Windows* open, const QString& version,
          std::function<void(bool)> answer) {
    const Lookup lookup{model.languageCode()};
    const QList<QPair<QWidget*, Candidate>> windows = applicationWindows(open);
    QList<Candidate> candidates;
    for (const auto& window : windows)
        candidates.append(window.second);
    const std::optional<qsizetype> chosen = sheetWindow(candidates);

    auto* alert = new QMessageBox(chosen ? windows[*chosen].first : nullptr);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setText(lookup.plain(QStringLiteral("Restart to finish updating")));
    alert->setInformativeText(
        lookup.text(QStringLiteral("Version {version} is downloaded and verified. Restart Project "
                                   "Tarnwick now to finish updating, or later: it also installs "
                                   "when you quit."),
                    {{QStringLiteral("version"), version}}));
    QPushButton* restartNow =
        alert->addButton(lookup.plain(QStringLiteral("Restart now")), QMessageBox::AcceptRole);
    alert->addButton(lookup.plain(QStringLiteral("Later")), QMessageBox::RejectRole);
    alert->setDefaultButton(restartNow);

    // The alert may also go away unanswered, with the window it is attached to: that is Later.
    auto once = std::make_shared<std::function<void(bool)>>(std::move(answer));
    const auto give = [once](bool restart) {
        if (const auto pending = std::exchange(*once, nullptr))
            pending(restart);
    };
    QObject::connect(alert, &QMessageBox::finished, alert,
                     [alert, restartNow, give] { give(alert->clickedButton() == restartNow); });
    QObject::connect(alert, &QObject::destroyed, [give] { give(false); });
    if (chosen) {
        alert->open(); // window-modal on its window
        return;
    }
    alert->setWindowModality(Qt::ApplicationModal);
    alert->show();
}

} // namespace tarnwick::UpdateAlert

#include "TarnwickApp/Upkeep/PermissionBanner.h"

#include "TarnwickApp/Look/Banner.h"
#include "TarnwickApp/Look/Buttons.h"
#include "TarnwickApp/Model/Lookup.h"
#include "TarnwickApp/Model/Model.h"
#include "TarnwickApp/Upkeep/LoginItem.h"

#include <QVBoxLayout>

#include <algorithm>

namespace tarnwick {

PermissionBanner::PermissionBanner(Model& model, LoginItem& loginItem, QWidget* parent)
    : QWidget(parent), model_(model), loginItem_(loginItem), banner_(new Banner(this)),
      open_(new SecondaryButton) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(banner_);
    banner_->setActions({open_});
    connect(open_, &QPushButton::clicked, &loginItem_, &LoginItem::openSettings);
    connect(&loginItem_, &LoginItem::missingChanged, this, &PermissionBanner::redraw);
    connect(&model_, &Model::languageCodeChanged, this, &PermissionBanner::redraw);
    redraw();
}

void PermissionBanner::redraw() {
    const QList<MissingPermission>& missing = loginItem_.missing();
    // Only the login item's permission has a notice; any other code shows nothing.
    const auto loginItem = std::find_if(missing.begin(), missing.end(), [](const auto& p) {
        return p.code == AppPermissions::loginItemCode;
    });
    if (loginItem == missing.end()) {
        hide();
        return;
    }
    // Showing a widget that has no parent yet would make it a window of its own; it shows
    // with the window it is placed in.
    if (parentWidget())
        show();
    const Lookup lookup{model_.languageCode()};
    banner_->set(Tone::warning, QStringLiteral("lock.shield"), lookup.plain(loginItem->title),
                 lookup.plain(loginItem->detail));
    open_->setText(lookup.plain(QStringLiteral("Open Startup Applications")));
}

} // namespace tarnwick

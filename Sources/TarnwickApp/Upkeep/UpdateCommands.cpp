#include "TarnwickApp/Upkeep/UpdateCommands.h"

#include "TarnwickApp/Model/Lookup.h"
#include "TarnwickApp/Model/Model.h"
#include "TarnwickApp/Upkeep/Updates.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

namespace tarnwick {

UpdateCommands::UpdateCommands(Model& model, Updates& updates, QObject* parent)
    : QObject(parent), model_(model), updates_(updates), action_(new QAction(this)) {
    connect(action_, &QAction::triggered, this, &UpdateCommands::choose);
    connect(&updates_, &Updates::stagedChanged, this, &UpdateCommands::refresh);
    connect(&updates_, &Updates::availableChanged, this, &UpdateCommands::refresh);
    connect(&model_, &Model::languageChanged, this, &UpdateCommands::refresh);
    refresh();
}

void UpdateCommands::addTo(QMenu& menu, QAction* about) {
    const QList<QAction*> actions = menu.actions();
    const qsizetype at = actions.indexOf(about);
    menu.insertAction(at >= 0 ? actions.value(at + 1) : nullptr, action_);
    // The item's help text says why it is there.
    menu.setToolTipsVisible(true);
}

void UpdateCommands::refresh() {
    const Lookup lookup{model_.languageCode()};
    if (const auto& staged = updates_.staged()) {
        action_->setText(lookup.plain(QStringLiteral("Restart to update")));
        action_->setToolTip(lookup.text(
            QStringLiteral("Version {version} is ready. Restart to update; it also installs when "
                           "you quit."),
            {{QStringLiteral("version"), staged->version}}));
    } else if (const auto& available = updates_.available()) {
        action_->setText(
            lookup.text(QStringLiteral("Version {version} is available: copy the install command"),
                        {{QStringLiteral("version"), available->version}}));
        action_->setToolTip(lookup.text(
            QStringLiteral("Automatic updates are off, so this version waits for you. Run "
                           "{command} in a terminal to install it."),
            {{QStringLiteral("command"), UpdateState::installCommand}}));
    }
    action_->setVisible(updates_.staged() || updates_.available());
}

void UpdateCommands::choose() {
    if (updates_.staged()) {
        updates_.restartToUpdate();
        return;
    }
    if (updates_.available()) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(UpdateState::installCommand);
    }
}

} // namespace tarnwick

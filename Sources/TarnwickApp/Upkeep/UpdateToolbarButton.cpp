#include "TarnwickApp/Upkeep/UpdateToolbarButton.h"

#include "TarnwickApp/Look/Symbols.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Model/Lookup.h"
#include "TarnwickApp/Model/Model.h"
#include "TarnwickApp/Upkeep/Updates.h"

namespace tarnwick {

UpdateToolbarButton::UpdateToolbarButton(Model& model, Updates& updates, QObject* parent)
    : QAction(parent), m_(model), updates_(updates) {
    setIcon(symbol(QStringLiteral("arrow.triangle.2.circlepath"), Theme::text()));
    connect(this, &QAction::triggered, &updates_, &Updates::restartToUpdate);
    connect(&updates_, &Updates::stagedChanged, this, &UpdateToolbarButton::refresh);
    connect(&updates_, &Updates::refusalChanged, this, &UpdateToolbarButton::refresh);
    connect(&m_, &Model::languageChanged, this, &UpdateToolbarButton::refresh);
    refresh();
}

void UpdateToolbarButton::refresh() {
    const Lookup lookup{m_.languageCode()};
    const auto& staged = updates_.staged();
    setVisible(staged.has_value());
    setText(lookup.plain(QStringLiteral("Restart to update")));
    setToolTip(
        updates_.refusal()
            ? lookup.plain(QStringLiteral(
                  "The update could not start. It installs when you quit Project Tarnwick."))
            : lookup.text(QStringLiteral("Version {version} is ready. Restart to update; it "
                                         "also installs when you quit."),
                          {{QStringLiteral("version"), staged ? staged->version : QString()}}));
}

} // namespace tarnwick

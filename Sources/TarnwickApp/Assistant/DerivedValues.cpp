#include "TarnwickApp/Assistant/AssistantView.h"

#include "TarnwickApp/Model/Lookup.h"
#include "TarnwickApp/Model/Model.h"

#include <algorithm>

namespace tarnwick {
namespace {

QString titleOf(const QList<Conversation>& list, const std::optional<QString>& id) {
    const auto found = std::find_if(list.cbegin(), list.cend(),
                                    [&](const Conversation& item) { return item.id == id; });
    return found == list.cend() ? QString() : found->title;
}

} // namespace

QString AssistantView::deletingTitle(const Model& model) {
    return model.deleting() ? titleOf(model.conversations(), model.deleting()) : QString();
}

QString AssistantView::statusLine(const Model& model) {
    const Lookup lookup{model.languageCode()};
    if (!model.connected())
        return lookup.plain(QStringLiteral("Not connected"));
    return QStringLiteral("Tarnwick ") + model.version() + QStringLiteral(" · ") +
           lookup.plain(model.ready() ? QStringLiteral("ready") : QStringLiteral("setup needed"));
}

Tone AssistantView::statusTone(const Model& model) {
    if (model.ready())
        return Tone::positive;
    return model.connected() ? Tone::warning : Tone::negative;
}

QString AssistantView::statusSymbol(const Model& model) {
    if (model.ready())
        return QStringLiteral("checkmark.circle.fill");
    return model.connected() ? QStringLiteral("exclamationmark.circle")
                             : QStringLiteral("xmark.circle");
}

QString AssistantView::scopeTitle(const Model& model) {
    const auto& projects = model.projects();
    const auto found = std::find_if(projects.cbegin(), projects.cend(),
                                    [&](const Conversation& p) { return p.id == model.scope(); });
    if (found != projects.cend())
        return found->title;
    return Lookup{model.languageCode()}.plain(QStringLiteral("All projects"));
}

} // namespace tarnwick

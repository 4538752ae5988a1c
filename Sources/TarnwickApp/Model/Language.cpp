#include "TarnwickApp/Model/Model.h"

namespace tarnwick {

QString Model::languageCode() const {
    return Localization::resolve(language_, preferredLanguages_());
}

} // namespace tarnwick

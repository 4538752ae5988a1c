#include "TarnwickCore/Secrets/PhraseStore.h"

namespace tarnwick {

const char* PhraseStoreError::what() const noexcept {
    return kind_ == Kind::unavailable ? "phrase store unavailable" : "phrase store failed";
}

} // namespace tarnwick

#include "TarnwickCore/Secrets/PhraseStore.h"

namespace tarnwick {

const char* PhraseStoreError::what() const noexcept {
    switch (kind_) {
    case Kind::unavailable:
        return "phrase store unavailable";
    case Kind::locked:
        return "phrase store locked";
    case Kind::failed:
        break;
    }
    return "phrase store failed";
}

} // namespace tarnwick

#include "TarnwickCore/Secrets/Wipe.h"

#include <string.h>

namespace tarnwick {

namespace {

template <typename Text> void overwrite(Text& text) {
    auto& data = text.data_ptr();
    if (!data.isMutable())
        return;
    auto* start = data.data() - data.freeSpaceAtBegin();
    // Unlike memset, never left out because the buffer is released right after.
    explicit_bzero(start, static_cast<size_t>(data.allocatedCapacity()) * sizeof(*start));
}

} // namespace

void wipe(QString& text) {
    overwrite(text);
    text = QString();
}

void wipe(QByteArray& bytes) {
    overwrite(bytes);
    bytes = QByteArray();
}

} // namespace tarnwick

// The update files that the engine writes into the workspace.
#include "TarnwickCore/Upkeep/AppUpdate.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    tarnwick::UpdateState::pending(bytes, QStringLiteral("1.2.3"));
    tarnwick::UpdateState::available(bytes);
    return 0;
}

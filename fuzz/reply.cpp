// Engine replies: the reply classification and the first error line of standard error.
#include "TarnwickCore/Bridge/Bridge.h"
#include "TarnwickCore/Bridge/ReplyClassification.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype half = bytes.size() / 2;
    tarnwick::firstErrorLine(bytes);
    try {
        tarnwick::classifyReply(QStringLiteral("status"),
                                {bytes.left(half), bytes.mid(half), size % 3 == 0 ? 0 : 1, false});
    } catch (const tarnwick::BridgeError&) {
    }
    return 0;
}

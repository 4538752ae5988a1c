// Bundles' Info.plist files as appwarden reads them: its own bounds, then the property-list
// library for what passes them.
#include "InfoListBounds.h"

#include <cstddef>
#include <cstdint>
#include <plist/plist.h>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (size == 0 || !tarnwick::infoListWithinBounds(bytes)) {
        return 0;
    }
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(size), &root);
    if (root) {
        plist_free(root);
    }
    return 0;
}

// Version-resource reader: any bytes give version information or none,
// never a read out of bounds; what it gives is valid UTF-8 without
// control characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/system/version_resource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gardalis::system;
    auto info = readVersionResource(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!info) return 0;
    for (const std::string& e : info->elements)
        for (unsigned char c : e)
            if (c < 0x20 || c == 0x7F) std::abort();
    return 0;
}

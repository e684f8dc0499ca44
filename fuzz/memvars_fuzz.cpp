// Settings-file reader: any bytes give variables or a clean status, and
// what it reads can be written again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "platform/xbase/memvars.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gardalis::xbase;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto vars = decodeMemVars(bytes, "fuzz.mem");
    if (!vars) {
        if (vars.status().message().empty()) std::abort();
        return 0;
    }
    std::set<std::string> names;
    for (const MemVar& v : *vars) names.insert(v.name);
    if (names.size() != vars->size()) return 0;  // repeated names cannot be written
    auto again = encodeMemVars(*vars, "fuzz.mem");
    if (!again) {
        // Only a text too long for the LE16 length may fail to go back.
        if (again.status().code() != Code::kDoesNotFit) std::abort();
        return 0;
    }
    auto back = decodeMemVars(*again, "fuzz.mem");
    if (!back || !(*back == *vars)) std::abort();
    return 0;
}

// Arbitrary text through the strict JSON reader and the mode.json rules:
// nothing may crash, hang or throw past the reader, and a result is either a
// manifest or one "mode.json: " message.

#include "modes/mods/json.h"
#include "modes/mods/manifest.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        qor::modes::script::json::parse(reinterpret_cast<const char*>(data), size);
    } catch (const qor::modes::script::json::ParseError&) {
    }
    const qor::modes::script::ModeManifestResult r = qor::modes::script::readModeManifest(text);
    if (r.manifest.has_value() == !r.error.empty())
        std::abort();
    if (!r.manifest && r.error.rfind("mode.json: ", 0) != 0)
        std::abort();
    return 0;
}

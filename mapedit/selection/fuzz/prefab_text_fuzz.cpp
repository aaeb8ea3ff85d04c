// Any text as a prefab file: what parses writes back to the same prefab and
// is placed into a fixture document as an edit that applies and undoes, or
// is refused leaving the document unchanged. The first eight bytes are the
// point it is placed at.

#include "paste_check.h"

#include "mapedit/selection/prefab.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::mapedit;
    if (size < 8)
        return 0;
    float px = 0, py = 0;
    std::memcpy(&px, data, 4);
    std::memcpy(&py, data + 4, 4);
    const std::string_view text(reinterpret_cast<const char*>(data + 8), size - 8);
    const auto prefab = parsePrefab(text, fuzzing::fixture().things);
    if (!prefab)
        return 0;
    const std::string written = prefabText(*prefab, fuzzing::fixture().things);
    const auto again = parsePrefab(written, fuzzing::fixture().things);
    if (!again || prefabText(*again, fuzzing::fixture().things) != written)
        __builtin_trap();
    fuzzing::checkClipText(prefab->clip);
    fuzzing::checkPaste([&](const MapDocument& doc) {
        Selection out;
        return placePrefab(doc, *prefab, &out, px, py);
    });
    return 0;
}

// Any text as clipboard text: what parses writes back to the same clip and
// pastes into a fixture document as an edit that applies and undoes, or is
// refused leaving the document unchanged. The first two bytes choose the
// target cell.

#include "paste_check.h"

#include "mapedit/selection/paste.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::mapedit;
    if (size < 2)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    const auto clip = parseClipboardText(text, fuzzing::fixture().things);
    if (!clip)
        return 0;
    fuzzing::checkClipText(*clip);
    fuzzing::checkPaste([&](const MapDocument& doc) {
        Selection out;
        return pasteClip(doc, *clip, data[0], data[1], &out);
    });
    return 0;
}

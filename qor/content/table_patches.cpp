#include "qor/content/table_patches.h"

namespace qor::content {

// No content pack can be loaded yet, so there is never anything to apply and
// the bytes are left untouched.

bool applyStringPatches(std::vector<std::uint8_t>& /*bytes*/) {
    return false;
}

bool applyTablePatches(int /*table*/, std::vector<std::uint8_t>& /*text*/) {
    return false;
}

BytePatch stringPatch() {
    return [](std::vector<std::uint8_t>& bytes) { applyStringPatches(bytes); };
}

BytePatch tablePatch(int table) {
    return [table](std::vector<std::uint8_t>& text) { applyTablePatches(table, text); };
}

} // namespace qor::content

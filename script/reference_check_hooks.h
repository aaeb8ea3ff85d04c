#pragma once
// The seam through which the compiler checks string arguments that name
// things (sounds, spells, the map's waypoints and groups ...) against a map's
// name lists. The script host's name references install the two functions;
// until they do, nothing is checked. Install once, before compiles start.

#include "script/compile_result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qor::script {

struct NameReferenceHooks {
    // The kind of thing argument `argument` (0 for the first) of builtin
    // `builtin` names, or none. Kinds 12 to 16 are the map's own elements.
    std::optional<std::uint8_t> (*argumentKind)(std::uint32_t builtin, std::uint32_t argument) = nullptr;
    // The warning for a literal that names nothing of its kind, or none.
    std::optional<std::string> (*check)(const MapNameReferences& names, std::uint32_t builtin, std::uint32_t argument,
                                        std::string_view text) = nullptr;
};

void setNameReferenceHooks(const NameReferenceHooks& hooks);
NameReferenceHooks nameReferenceHooks();

} // namespace qor::script

#pragma once

// The marker windows' work that needs no window: the minimap's picture of a
// document, and the Game Texts search over its lower-cased cache.

#include "mapedit/document/map_document.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::mapedit {
struct PendingOverlay;
}

namespace qorsdl::markers {

inline constexpr int minimapSide = 256;

// A floor tile type's colour, R, G, B, A.
using TileColourOf = std::function<std::array<std::uint8_t, 4>(std::int32_t)>;

// The map drawn one pixel a wall cell, rows from the top, bytes R, G, B, A:
// the floor in its tiles' colours, walls by kind, then what the pending
// overlay (when given) changes.
std::vector<std::uint8_t> renderMinimap(const qor::mapedit::MapDocument& doc,
                                        const qor::mapedit::PendingOverlay* overlay, const TileColourOf& colourOf);

// The positions of the labels that match a search, in table order: every
// one for an empty search, else those whose lower-cased name, or else
// first text, holds the lower-cased search.
std::vector<std::int32_t> matchGameTexts(const std::vector<std::pair<std::string, std::string>>& cache,
                                         std::string_view search);

} // namespace qorsdl::markers

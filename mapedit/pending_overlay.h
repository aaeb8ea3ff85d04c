#pragma once

#include "mapedit/differences/document_differences.h"

#include "qor/map/floor_map.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::mapedit {

// What a live edit session's pending edits change, for a view to show over
// the published map. Marks: 1 added or changed (greyed), 2 removed (ghost).
struct PendingOverlay {
    struct TileCell {
        std::int16_t col = 0;
        std::int16_t row = 0;
    };
    struct ObjectMark {
        std::string typeName;
        float x = 0;
        float y = 0;
        std::uint8_t mark = 0;
    };
    struct WallItem {
        std::array<std::uint8_t, 7> wall{}; // the stored wall's bytes
        std::uint8_t window = 0;
        std::uint8_t mark = 0;
        std::uint8_t overExisting = 0; // tints the standing wall instead of adding one
    };
    struct Tile {
        std::int16_t col = 0;
        std::int16_t row = 0;
        std::uint8_t tile = 0;
        std::int16_t variation = 0;
        std::vector<qor::map::TileEdge> edges;
        std::uint8_t mark = 0;
    };

    std::vector<std::uint16_t> hiddenWalls; // x byte then y byte
    std::vector<TileCell> hiddenTiles;
    std::vector<ObjectMark> hiddenObjects;
    std::vector<WallItem> wallItems;
    std::vector<Tile> pendingTiles;
    std::vector<ObjectMark> pendingObjects;

    PendingOverlay() = default;
    // What a view drawing one of the diff's documents (the second when
    // `baseIsSecond`, else the first) leaves out and draws on top to show
    // the pending changes in `mode` (0 shaded, 1 as final, 2 hidden).
    PendingOverlay(const PendingDiff& diff, bool baseIsSecond, std::uint8_t mode);
};

// "Shaded", "As final" or "Hidden"; "Shaded" for any other value.
const char* pendingViewName(std::uint8_t mode);
// A mode from its number or word, ignoring case, spaces, hyphens and
// underscores; none for anything else.
std::optional<std::uint8_t> parsePendingView(std::string_view text);

} // namespace qor::mapedit

#include "mapedit/pending_overlay.h"

namespace qor::mapedit {
namespace {

enum class Side { none, first, second };

// Which document's element a mode wants shown, and its style: 1 pending,
// 2 a pending removal, 0 plain.
struct Wanted {
    Side side = Side::none;
    std::uint8_t style = 0;
};

Wanted wanted(std::uint8_t mode, bool firstHas, bool secondHas) {
    switch (mode) {
        case 0:
            if (firstHas)
                return {Side::first, 1};
            return secondHas ? Wanted{Side::second, 2} : Wanted{};
        case 1:
            return firstHas ? Wanted{Side::first, 0} : Wanted{};
        case 2:
            return secondHas ? Wanted{Side::second, 0} : Wanted{};
        default:
            return {};
    }
}

PendingOverlay::WallItem wallItem(const WallState& s, std::uint8_t style, bool onBase) {
    PendingOverlay::WallItem item;
    item.wall = {s.wall.x, s.wall.y, s.wall.facing, s.wall.material, s.wall.variant, s.wall.minimapGroup, s.wall.extra};
    item.window = s.window ? 1 : 0;
    item.mark = style;
    item.overExisting = onBase ? 1 : 0;
    return item;
}

} // namespace

PendingOverlay::PendingOverlay(const PendingDiff& diff, bool baseIsSecond, std::uint8_t mode) {
    const Side base = baseIsSecond ? Side::second : Side::first;
    for (const WallDifference& d : diff.walls) {
        const Wanted w = wanted(mode, d.first.has_value(), d.second.has_value());
        const std::optional<WallState>& own = baseIsSecond ? d.second : d.first;
        if (w.side == base) {
            if (w.style != 0)
                wallItems.push_back(wallItem(*own, w.style, true));
            continue;
        }
        if (own)
            hiddenWalls.push_back(static_cast<std::uint16_t>((d.cell.x << 8) | d.cell.y));
        if (w.side != Side::none)
            wallItems.push_back(wallItem(w.side == Side::first ? *d.first : *d.second, w.style, false));
    }
    for (const TileDifference& d : diff.tiles) {
        const Wanted w = wanted(mode, d.first.has_value(), d.second.has_value());
        if (w.side == base && w.style == 0)
            continue;
        const std::optional<map::FloorTile>& own = baseIsSecond ? d.second : d.first;
        if (own)
            hiddenTiles.push_back(TileCell{d.cell.x, d.cell.y});
        if (w.side == Side::none)
            continue;
        const map::FloorTile& t = w.side == Side::first ? *d.first : *d.second;
        pendingTiles.push_back(
            Tile{d.cell.x, d.cell.y, t.tile, static_cast<std::int16_t>(t.variation), t.edges, w.style});
    }
    for (const ObjectDifference& d : diff.objects) {
        const Side side = d.inFirst ? Side::first : Side::second;
        const Wanted w = wanted(mode, d.inFirst, !d.inFirst);
        const bool isWanted = w.side == side;
        const ObjectMark mark{d.typeName, d.x, d.y, 0};
        if (side == base) {
            if (isWanted && w.style == 0)
                continue;
            hiddenObjects.push_back(mark);
            if (isWanted)
                pendingObjects.push_back(ObjectMark{d.typeName, d.x, d.y, w.style});
        } else if (isWanted) {
            pendingObjects.push_back(ObjectMark{d.typeName, d.x, d.y, w.style});
        }
    }
}

const char* pendingViewName(std::uint8_t mode) {
    switch (mode) {
        case 1:
            return "As final";
        case 2:
            return "Hidden";
        default:
            return "Shaded";
    }
}

std::optional<std::uint8_t> parsePendingView(std::string_view text) {
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '-' || c == '_')
            continue;
        word.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    if (word == "0" || word == "shaded")
        return 0;
    if (word == "1" || word == "final" || word == "asfinal")
        return 1;
    if (word == "2" || word == "hidden" || word == "published")
        return 2;
    return std::nullopt;
}

} // namespace qor::mapedit

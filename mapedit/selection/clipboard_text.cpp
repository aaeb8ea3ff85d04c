#include "mapedit/selection/clipboard_text.h"

#include "mapedit/edits/edit_codec.h"
#include "mapedit/selection/base64.h"
#include "qor/core/format_error.h"

#include <cstdint>

namespace qor::mapedit {

namespace {

// A decimal number with an optional sign at `at`, saturating far past the
// range any caller takes; none without a digit.
std::optional<std::int64_t> readNumber(std::string_view s, std::size_t& at) {
    bool negative = false;
    if (at < s.size() && (s[at] == '-' || s[at] == '+'))
        negative = s[at++] == '-';
    const std::size_t first = at;
    std::int64_t value = 0;
    for (; at < s.size() && s[at] >= '0' && s[at] <= '9'; ++at)
        value = std::min<std::int64_t>(value * 10 + (s[at] - '0'), 1'000'000'000);
    if (at == first)
        return std::nullopt;
    return negative ? -value : value;
}

// The anchor of a label "x y" (any one byte between); bytes after the
// second number are ignored.
std::optional<std::pair<std::uint8_t, std::uint8_t>> anchorOf(std::string_view label) {
    std::size_t at = 0;
    const auto x = readNumber(label, at);
    if (!x || at >= label.size())
        return std::nullopt;
    ++at;
    const auto y = readNumber(label, at);
    if (!y || *x < 0 || *x > 255 || *y < 0 || *y > 255)
        return std::nullopt;
    return std::pair{static_cast<std::uint8_t>(*x), static_cast<std::uint8_t>(*y)};
}

} // namespace

std::string clipboardText(const Clip& clip, const things::ThingDb& things) {
    Edit edit;
    edit.label = std::to_string(clip.anchorX) + " " + std::to_string(clip.anchorY);
    WallsOp walls;
    for (const ClipWall& w : clip.walls)
        walls.changes.push_back(w.placedAt(w.cell));
    TilesOp tiles;
    for (const ClipTile& t : clip.tiles)
        tiles.changes.push_back({t.cell.x, t.cell.y, t.tile});
    WaypointsOp waypoints;
    for (const map::Waypoint& w : clip.waypoints)
        waypoints.changes.push_back({w.id, w, -1, false});
    edit.ops = {std::move(walls), std::move(tiles), AddObjectsOp{clip.objects}, std::move(waypoints)};
    const std::vector<std::uint8_t> bytes = encodeEdit(edit, things);
    return std::string(clipTextHeader) + base64Lines(bytes);
}

std::optional<Clip> parseClipboardText(std::string_view text, const things::ThingDb& things) {
    if (!text.starts_with(clipTextHeader))
        return std::nullopt;
    const auto bytes = decodeBase64(text.substr(clipTextHeader.size()));
    if (!bytes)
        return std::nullopt;
    Edit edit;
    try {
        edit = decodeEdit(bytes->data(), bytes->size(), things);
    } catch (const FormatError&) {
        return std::nullopt;
    }
    if (edit.ops.size() != 4)
        return std::nullopt;
    const auto anchor = anchorOf(edit.label);
    auto* walls = std::get_if<WallsOp>(&edit.ops[0]);
    auto* tiles = std::get_if<TilesOp>(&edit.ops[1]);
    auto* objects = std::get_if<AddObjectsOp>(&edit.ops[2]);
    auto* waypoints = std::get_if<WaypointsOp>(&edit.ops[3]);
    if (!anchor || !walls || !tiles || !objects || !waypoints)
        return std::nullopt;
    Clip clip;
    clip.anchorX = anchor->first;
    clip.anchorY = anchor->second;
    for (WallChange& c : walls->changes)
        if (c.state)
            clip.walls.push_back({c.cell, std::move(*c.state), std::move(c.moreSecrets), std::move(c.moreDestructable),
                                  std::move(c.moreWindows)});
    for (TileChange& c : tiles->changes)
        if (c.tile)
            clip.tiles.push_back({{c.x, c.y}, std::move(*c.tile)});
    clip.objects = std::move(objects->objects);
    for (WaypointChange& c : waypoints->changes)
        if (c.waypoint) {
            // The entry's id is the one the op stores the waypoint under.
            c.waypoint->id = c.id;
            clip.waypoints.push_back(std::move(*c.waypoint));
        }
    return clip;
}

} // namespace qor::mapedit

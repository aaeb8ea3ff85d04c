#include "qorsdl/src/editor/paint/wall_settings.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qorsdl::editor {

qor::mapedit::WallPlacement wallBrush(const WallSettings& s, std::uint32_t strokeCounter, bool shiftHeld) {
    qor::mapedit::WallPlacement p;
    p.material = static_cast<std::uint8_t>(s.material);
    const int facing = std::clamp(s.facing, 0, 12);
    p.facing = static_cast<std::uint8_t>(facing > 10 ? facing - 11 : facing);
    p.autoFacing = s.mode == WallMode::Place ? false : s.autoFacing;
    p.smartDraw = s.smartDraw || shiftHeld;
    p.autoVariation = s.autoVariation;
    p.variationFrom = s.variationFrom;
    p.variationTo = std::max(s.variationFrom, s.variationTo);
    if (!s.minimapFromPolygons)
        p.minimapGroup = static_cast<std::uint8_t>(std::clamp(s.minimapGroup, 0, 255));
    p.window = s.window || facing == 11 || facing == 12;
    p.breakable = s.breakable;
    if (s.secret)
        p.secret = s.secretRecord;
    p.replaceExisting = s.replaceExisting;
    p.seed = strokeCounter;
    return p;
}

const char* facingName(int facing) {
    static constexpr std::array<const char*, 13> names = {
        "0  SW-NE",        "1  NW-SE",        "2  cross",        "3  T (NW NE SW)", "4  T (NW NE SE)",
        "5  T (NE SE SW)", "6  T (NW SW SE)", "7  corner NW NE", "8  corner NE SE", "9  corner SE SW",
        "10 corner NW SW", "11 window SW-NE", "12 window NW-SE",
    };
    return facing >= 0 && facing <= 12 ? names[static_cast<std::size_t>(facing)] : nullptr;
}

std::vector<qor::mapedit::Cell> wallPath(qor::mapedit::Cell from, qor::mapedit::Cell to) {
    std::vector<qor::mapedit::Cell> path;
    int x = from.x, y = from.y;
    const auto toward = [](int v, int target) { return v < target ? 1 : -1; };
    for (int step = 0; step < 600 && !(x == to.x && y == to.y); ++step) {
        const int zig = step % 2 == 0 ? -1 : 1;
        if (x != to.x && y != to.y) {
            x += toward(x, to.x);
            y += toward(y, to.y);
        } else if (y == to.y) {
            x += toward(x, to.x);
            y += zig;
        } else {
            y += toward(y, to.y);
            x += zig;
        }
        if (x < 0 || x > 254 || y < 0 || y > 255)
            break;
        path.push_back({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)});
    }
    return path;
}

} // namespace qorsdl::editor

#pragma once

// The Object List's rows, filter and order, apart from its window: the
// rows are built once per document revision, and every frame only filters
// and sorts references to them.

#include "mapedit/document/map_document.h"
#include "mapedit/grid/selection.h"
#include "mapedit/placing/type_palette.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorsdl {

struct ObjectListRow {
    std::uint32_t id = 0;
    std::uint32_t extent = 0;
    std::string type;
    std::string scriptName;
    std::string gameName;
    std::string folder;
    float x = 0;
    float y = 0;
    std::int32_t team = 0;
    std::uint64_t carried = 0;
    // Lower case: type, game name, script name, folder, " #" and the extent.
    std::string key;
};

// One row per object on the map (carried ones not listed, their owner's
// row counting them), in the document's id order.
std::vector<ObjectListRow> objectListRows(const qor::mapedit::MapDocument& doc,
                                          const qor::mapedit::TypePalette* palette);

// The world rectangle the map panel shows: left, top, width, height.
struct ViewRect {
    float left = 0, top = 0, width = 0, height = 0;
};

// The rows whose key holds every word of the search (any letter case) and,
// with a view, whose position lies inside it (edges included).
std::vector<const ObjectListRow*> listedRows(const std::vector<ObjectListRow>& rows, std::string_view search,
                                             const std::optional<ViewRect>& view);

// A stable sort by a column: 0 extent, 1 type, 2 script name, 3 x, 4 y,
// 5 team, 6 folder; any other column sorts by extent.
void sortRows(std::vector<const ObjectListRow*>& rows, std::uint32_t column, bool ascending);

// The selection a click on the listed row at `clicked` makes from the
// current one: Shift adds the range from the anchor (kept) when the anchor
// is a position of the list; else Ctrl toggles the row; else the row alone.
// Without a valid Shift range the anchor becomes the clicked position.
qor::mapedit::Selection rowClick(const qor::mapedit::Selection& current,
                                 const std::vector<const ObjectListRow*>& listed, int clicked, bool shift, bool ctrl,
                                 int& anchor);

// The row's hover text.
std::string rowTooltip(const ObjectListRow& row);

} // namespace qorsdl

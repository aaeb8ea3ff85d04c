// What lies at a world point, and the status bar's two texts.

#include "qorsdl/src/editor/ui/hover_description.h"

#include "mapedit/document/map_document.h"
#include "mapedit/grid/grid_geometry.h"
#include "mapedit/selection/selection_queries.h"

#include "qor/things/thing_db.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace qorsdl::editor {

namespace {

template <typename Records>
std::string nameOr(const Records* records, std::size_t index) {
    if (records && index < records->size() && !(*records)[index].name.empty())
        return (*records)[index].name;
    return std::to_string(index);
}

} // namespace

void appendPart(std::string& text, const std::string& part) {
    if (!text.empty())
        text += "  |  ";
    text += part;
}

float pickRadius(float zoom) {
    return std::max(6.0f, 10.0f / zoom);
}

std::string describePoint(const qor::mapedit::MapDocument& doc, const qor::things::ThingDb* things, float x, float y,
                          float zoom) {
    using namespace qor::mapedit;
    std::string text;
    const WorldPoint p{x, y};
    const Selection picked = pickAt(doc, KindFilter{true, false, false, true}, p, pickRadius(zoom));
    if (!picked.waypoints.empty()) {
        const std::uint32_t id = *picked.waypoints.begin();
        const auto& points = doc.wayPoints.waypoints;
        const auto it = std::find_if(points.begin(), points.end(), [id](const auto& w) { return w.id == id; });
        if (it != points.end()) {
            std::string part = "waypoint " + std::to_string(it->id);
            if (!it->name.empty())
                part += " \"" + it->name + "\"";
            if (!(it->flags & qor::map::waypoint_flags::enabled))
                part += " (off)";
            part += ", " + std::to_string(it->links.size()) + " links";
            appendPart(text, part);
        }
    } else if (!picked.objects.empty()) {
        if (const auto it = doc.objects.find(*picked.objects.begin()); it != doc.objects.end()) {
            std::string part = it->second.typeName + " #" + std::to_string(it->second.header.extent);
            if (const auto& details = it->second.header.details; details && !details->scriptName.empty())
                part += " \"" + details->scriptName + "\"";
            appendPart(text, part);
        }
    }
    if (const auto cell = wallCellUnder(p))
        if (const auto wall = doc.wallAt(*cell)) {
            std::string part = "wall " + nameOr(things ? &things->walls : nullptr, wall->wall.material) + " dir " +
                               std::to_string(wall->wall.facing & 0x7F) + " var " + std::to_string(wall->wall.variant);
            if (wall->hasSecret)
                part += " secret";
            if (wall->destructable)
                part += " breakable";
            if (wall->window)
                part += " window";
            appendPart(text, part);
        }
    if (const auto cell = tileAt(p))
        if (const auto* tile = doc.tileAt(cell->x, cell->y)) {
            std::string part = "floor " + nameOr(things ? &things->floors : nullptr, tile->tile) + " var " +
                               std::to_string(static_cast<std::int16_t>(tile->variation));
            if (!tile->edges.empty()) {
                part += ", edges:";
                for (const auto& edge : tile->edges)
                    part += " " + nameOr(things ? &things->edges : nullptr, edge.edge) + "/" +
                            std::to_string(edge.direction);
            }
            appendPart(text, part);
        }
    return text;
}

std::string statusLeftText(int tool, bool copyArea, std::optional<std::array<float, 2>> point,
                           const std::string& description) {
    static constexpr std::array<const char*, 7> names = {"Select", "Wall",     "Floor",  "Edge",
                                                         "Object", "Waypoint", "Polygon"};
    std::string text = tool >= 0 && tool < 7 ? names[static_cast<std::size_t>(tool)] : "Select";
    if (copyArea)
        text += " (copy area)";
    if (!point)
        return text;
    const auto [x, y] = *point;
    std::array<char, 64> buffer{};
    // Whole units toward the map's corner, as the cells are counted: a point
    // a fraction short of a cell's edge reads as the cell it is in.
    std::snprintf(buffer.data(), buffer.size(), "  %.0f, %.0f", std::floor(static_cast<double>(x)),
                  std::floor(static_cast<double>(y)));
    text += buffer.data();
    const qor::mapedit::WorldPoint p{x, y};
    if (const auto cell = qor::mapedit::wallCellUnder(p))
        text += "  wall " + std::to_string(cell->x) + "," + std::to_string(cell->y);
    if (const auto tile = qor::mapedit::tileAt(p))
        text += "  tile " + std::to_string(tile->x) + "," + std::to_string(tile->y);
    if (!description.empty())
        text += "  |  " + description;
    return text;
}

std::string statusRightText(const StatusFacts& facts) {
    std::string text;
    if (facts.selected > 0)
        text += std::to_string(facts.selected) + " selected   ";
    if (facts.inSession) {
        text += "Session " + facts.sessionMap;
        if (facts.sending > 0)
            text += "  (" + std::to_string(facts.sending) + " sending)";
    } else if (facts.atSavedPoint) {
        text += facts.hasPath ? "No unsaved changes" : "New map";
    } else {
        text += "Unsaved changes";
    }
    if (facts.validating)
        text += "   Validating...";
    if (facts.loadingMap)
        return "Loading the session's map...     " + text;
    if (!facts.message.empty() && facts.messageAge < 8000)
        text = facts.message + "     " + text;
    return text;
}

} // namespace qorsdl::editor

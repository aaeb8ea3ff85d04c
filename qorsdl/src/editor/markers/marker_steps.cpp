// The marker tools' automation steps: each does what its click, button or
// field does, through the same edits. A numeric form needs its count of
// numbers, else the next form is tried; a number that can't name an id, a
// corner or a zoom (not finite, out of range) names nothing.

#include "qorsdl/src/editor/markers/marker_tools.h"

#include "mapedit/commands/cp1252.h"
#include "mapedit/commands/group_checks.h"
#include "mapedit/commands/group_commands.h"
#include "mapedit/commands/labels.h"
#include "mapedit/commands/polygon_commands.h"
#include "mapedit/commands/waypoint_commands.h"
#include "qor/core/ascii_case.h"
#include "qor/core/format_error.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/core/step_parsers.h"

#include <SDL3/SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace qorsdl {
namespace {

bool prefixed(const std::string& step, std::string_view prefix, std::string& rest) {
    if (step.compare(0, prefix.size(), prefix) != 0)
        return false;
    rest = step.substr(prefix.size());
    return true;
}

// The numbers after a prefix, when there are at least `least` of them.
std::optional<std::vector<double>> numbers(const std::string& step, std::string_view prefix, std::size_t least) {
    std::string rest;
    if (!prefixed(step, prefix, rest))
        return std::nullopt;
    std::vector<double> found = editor::scanNumbers(rest, 2 * qor::mapedit::maxPolygonCorners + 2);
    if (found.size() < least)
        return std::nullopt;
    return found;
}

template <class T>
std::optional<T> whole(double v) {
    if (!std::isfinite(v) || v < 0 || v >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::nullopt;
    return static_cast<T>(v);
}

std::uint8_t component(double v) {
    if (std::isnan(v))
        return 0;
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
}

std::string cutTo(const std::string& text, std::size_t room) {
    return text.size() > room ? text.substr(0, room) : text;
}

template <std::size_t N>
void setText(std::array<char, N>& buffer, const std::string& text) {
    buffer.fill('\0');
    const std::string kept = cutTo(text.substr(0, text.find('\0')), N - 1);
    std::copy(kept.begin(), kept.end(), buffer.begin());
}

} // namespace

bool MarkerTools::runStep(MapEditor&, const std::string& step) {
    qor::mapedit::MapDocument& doc = editor.document;
    std::string rest;
    if (const auto n = numbers(step, "waypoint:", 2)) {
        if (std::isfinite((*n)[0]) && std::isfinite((*n)[1]))
            placeClick(static_cast<float>((*n)[0]), static_cast<float>((*n)[1]));
        return true;
    }
    for (const auto& [prefix, both] : {std::pair<const char*, int>{"wplink:", 0}, {"wplink2:", 1}})
        if (const auto n = numbers(step, prefix, 2)) {
            const auto a = whole<std::uint32_t>((*n)[0]), b = whole<std::uint32_t>((*n)[1]);
            const bool twoWays = both || bothWays;
            if (a && b)
                applyBuilt([&] { return qor::mapedit::linkWaypoints(doc, *a, *b, twoWays, newLinkClasses); });
            return true;
        }
    if (const auto n = numbers(step, "wpunlink:", 2)) {
        const auto a = whole<std::uint32_t>((*n)[0]), b = whole<std::uint32_t>((*n)[1]);
        if (a && b)
            editor.apply(qor::mapedit::unlinkWaypoints(doc, *a, *b, false));
        return true;
    }
    if (const auto n = numbers(step, "wpsel:", 1)) {
        std::set<std::uint32_t> ids;
        for (double v : *n)
            if (const auto id = whole<std::uint32_t>(v))
                ids.insert(*id);
        selectWaypoints(ids, whole<std::uint32_t>(n->front()));
        return true;
    }
    if (prefixed(step, "wpmode:", rest)) {
        editor.tool = MapEditor::Tool::Waypoint;
        waypointMode = rest == "connect" ? 1 : 0;
        return true;
    }
    if (prefixed(step, "wpboth:", rest)) {
        bothWays = rest == "1";
        return true;
    }
    if (prefixed(step, "wpsearch:", rest)) {
        setText(waypointSearch, rest);
        waypointsWindowOpen = true;
        return true;
    }
    if (step == "waypoints-open") {
        waypointsWindowOpen = true;
        return true;
    }
    if (const auto n = numbers(step, "polygon:", 6)) {
        std::vector<qor::mapedit::CornerPosition> corners;
        for (std::size_t i = 0; i + 1 < n->size(); i += 2)
            corners.push_back({static_cast<float>((*n)[i]), static_cast<float>((*n)[i + 1])});
        std::uint32_t id = 0;
        bool made = false;
        try {
            made = editor.apply(qor::mapedit::addPolygon(doc, corners, qor::mapedit::newPolygon(doc), &id));
        } catch (const qor::FormatError& e) {
            editor.setStatus(e.what());
        }
        if (made)
            selectPolygon(id, false);
        return true;
    }
    if (const auto n = numbers(step, "poly-dump:", 1)) {
        if (const auto id = whole<std::uint32_t>(n->front()))
            if (const auto at = doc.polygonIndex(*id)) {
                const qor::mapedit::Polygon& p = doc.polygons.polygons[*at];
                SDL_Log("poly-dump: %u name \"%s\" ambient %d,%d,%d group %d flags 0x%X", *id, p.name.c_str(),
                        p.ambient[0], p.ambient[1], p.ambient[2], p.minimapGroup, p.flags);
            }
        return true;
    }
    if (const auto n = numbers(step, "polysel:", 1)) {
        if (const auto id = whole<std::uint32_t>(n->front()))
            selectPolygon(*id, false);
        return true;
    }
    if (const auto n = numbers(step, "polycorner:", 2)) {
        const auto id = whole<std::uint32_t>((*n)[0]);
        const auto k = whole<std::uint64_t>((*n)[1]);
        if (id && k) {
            selectPolygon(*id, false);
            if (editor.selection.polygons.contains(*id))
                pickedCorner = {*id, *k, true};
        }
        return true;
    }
    for (const auto& [prefix, insert] : {std::pair<const char*, bool>{"polymove:", false}, {"polyinsert:", true}})
        if (const auto n = numbers(step, prefix, 4)) {
            const auto id = whole<std::uint32_t>((*n)[0]);
            const auto k = whole<std::size_t>((*n)[1]);
            const auto x = static_cast<float>((*n)[2]), y = static_cast<float>((*n)[3]);
            const bool adding = insert;
            if (id && k && std::isfinite(x) && std::isfinite(y))
                applyBuilt([&] {
                    return adding ? qor::mapedit::addCorner(doc, *id, *k, x, y)
                                  : qor::mapedit::moveCorner(doc, *id, *k, x, y);
                });
            return true;
        }
    if (const auto n = numbers(step, "polydraw:", 2)) {
        if (polygonDrawing == 0 || editor.tool != MapEditor::Tool::Polygon)
            startPolygon();
        if (std::isfinite((*n)[0]) && std::isfinite((*n)[1]))
            drawnCorners.push_back(snapCorner(std::nullopt, static_cast<float>((*n)[0]), static_cast<float>((*n)[1])));
        return true;
    }
    if (prefixed(step, "ambientpreview:", rest)) {
        ambientPreview = rest == "1";
        return true;
    }
    if (step == "polygons-open") {
        polygonsWindowOpen = true;
        return true;
    }
    if (prefixed(step, "group-new:", rest)) {
        const std::size_t comma = rest.rfind(',');
        std::string name = rest, kindText = "objects";
        if (comma != std::string::npos) {
            name = rest.substr(0, comma);
            kindText = qor::lowerAscii(rest.substr(comma + 1));
        }
        std::uint8_t kind = 0;
        if (kindText == "waypoints" || kindText == "1")
            kind = 1;
        else if (kindText == "walls" || kindText == "2")
            kind = 2;
        else if (kindText == "groups" || kindText == "3")
            kind = 3;
        const std::string bytes = qor::mapedit::toCp1252(name);
        groupsWindowOpen = true;
        if (bytes.empty() || bytes.size() > qor::mapedit::maxGroupNameBuffer) {
            editor.setStatus("group-new: a group name is 1 to 75 bytes");
            return true;
        }
        std::uint32_t key = 0;
        if (editor.apply(qor::mapedit::addGroup(doc, bytes, kind, editor.selection, &key))) {
            selectedGroup = key;
            groupSelected = true;
        }
        return true;
    }
    if (prefixed(step, "group-open:", rest)) {
        const std::string bytes = qor::mapedit::toCp1252(rest);
        for (std::size_t i = 0; i < doc.groupData.groups.size() && i < doc.groupIds.size(); ++i)
            if (doc.groupData.groups[i].name == bytes) {
                selectedGroup = doc.groupIds[i];
                groupSelected = true;
            }
        groupsWindowOpen = true;
        return true;
    }
    if (step == "group-addsel") {
        if (groupSelected)
            editor.apply(qor::mapedit::addSelectionToGroup(doc, selectedGroup, editor.selection));
        return true;
    }
    if (step == "group-pick") {
        if (groupSelected)
            pickMembers(selectedGroup);
        return true;
    }
    if (step == "mapinfo-open") {
        mapInfoWindowOpen = true;
        return true;
    }
    if (step == "mapinfo-pictures") {
        mapInfoWindowOpen = true;
        questPicturesWindowOpen = true;
        return true;
    }
    if (prefixed(step, "mapinfo-picfilter:", rest)) {
        setText(pictureFilter, rest);
        return true;
    }
    if (prefixed(step, "mapinfo-picall:", rest)) {
        everyNamedImage = !rest.empty() && rest[0] == '1';
        return true;
    }
    if (prefixed(step, "mapinfo-picture:", rest)) {
        setQuestPicture(rest);
        return true;
    }
    if (const auto n = numbers(step, "mapinfo-ambient:", 3)) {
        qor::map::AmbientData ambient = doc.ambientData;
        ambient.red = component((*n)[0]);
        ambient.green = component((*n)[1]);
        ambient.blue = component((*n)[2]);
        editor.apply(qor::mapedit::makeEdit("Map ambient light", qor::mapedit::AmbientOp{ambient}));
        return true;
    }
    if (const auto n = numbers(step, "polyambient:", 4)) {
        if (const auto id = whole<std::uint32_t>((*n)[0]))
            if (const auto at = doc.polygonIndex(*id)) {
                qor::mapedit::Polygon p = doc.polygons.polygons[*at];
                p.ambient = {component((*n)[1]), component((*n)[2]), component((*n)[3])};
                applyPolygon(*id, p, "Polygon ambient light");
            }
        return true;
    }
    if (prefixed(step, "mapinfo-version:", rest)) {
        const std::int32_t asked = editor::readWaitCount(rest);
        // A version past 3 would be written, and the map reader would then
        // refuse the map.
        if (asked < 0 || asked > static_cast<std::int32_t>(qor::map::maxMapInfoVersion)) {
            editor.setStatus("mapinfo-version: the map info holds versions 0 to 3");
            return true;
        }
        const auto version = static_cast<std::uint16_t>(asked);
        if (version != doc.info.version) {
            qor::map::MapInfo copy = doc.info;
            copy.version = version;
            applyMapInfo(copy, fmt::format("Map info: version {}", version));
        }
        return true;
    }
    if (step == "minimap-open") {
        minimapWindowOpen = true;
        return true;
    }
    if (const auto n = numbers(step, "minimap-zoom:", 1)) {
        minimapWindowOpen = true;
        if (std::isfinite(n->front()))
            minimapZoom = static_cast<std::int32_t>(std::clamp(n->front(), 2.0, 4.0));
        return true;
    }
    if (step == "strings-open" || prefixed(step, "strings-open:", rest)) {
        if (step == "strings-open")
            rest.clear();
        setText(gameTexts.search, rest);
        gameTextsWindowOpen = true;
        gameTexts.selected = -1;
        if (strings) {
            const std::string wanted = qor::lowerAscii(gameTexts.search.data());
            for (std::size_t i = 0; i < strings->labels.size(); ++i)
                if (qor::lowerAscii(strings->labels[i].name).find(wanted) != std::string::npos) {
                    gameTexts.selected = static_cast<std::int32_t>(i);
                    break;
                }
        }
        return true;
    }
    return false;
}

} // namespace qorsdl

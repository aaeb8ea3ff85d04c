#pragma once

// Small documents for the selection tests, and the fixture thing database.

#include "mapedit/document/map_document.h"
#include "mapedit/edits/apply_edit.h"
#include "mapedit/grid/selection.h"
#include "testdata/fixture_game.h"

#include "qor/core/format_error.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace qor::mapedit::testing {

inline const things::ThingDb& fixtureThings() {
    static const things::ThingDb db = testdata::fixtureThingDb();
    return db;
}

// An object record the op format writes: a top-level one has header
// details, a carried one has none.
inline DocObject record(const std::string& type, float x, float y, std::uint32_t carrier = 0) {
    DocObject o;
    o.typeName = type;
    o.header.x = x;
    o.header.y = y;
    o.carrier = carrier;
    o.header.detailsFlag = 0;
    if (carrier == 0) {
        o.header.detailsFlag = 1;
        o.header.details = map::ObjectDetails{};
        o.header.details->onPickup = map::ScriptHandler{};
        o.header.details->decay = 0;
    }
    return o;
}

// Stores the object under the next id with the next extent; gives its id.
inline std::uint32_t put(MapDocument& doc, DocObject o) {
    o.header.extent = doc.nextExtent();
    const std::uint32_t id = doc.nextObjectId++;
    if (o.carrier != 0)
        o.order = doc.carriedBy(o.carrier).size();
    else
        o.order = doc.carriedBy(0).size();
    doc.objects.emplace(id, std::move(o));
    return id;
}

inline std::uint32_t put(MapDocument& doc, const std::string& type, float x, float y, std::uint32_t carrier = 0) {
    return put(doc, record(type, x, y, carrier));
}

inline void wall(MapDocument& doc, std::uint8_t x, std::uint8_t y, std::uint8_t material = 1) {
    map::Wall w;
    w.x = x;
    w.y = y;
    w.material = material;
    doc.setWall(w);
}

inline void tile(MapDocument& doc, int x, int y, std::uint8_t kind = 1) {
    map::FloorTile t;
    t.tile = kind;
    doc.setTile(x, y, t);
}

inline map::Waypoint& waypoint(MapDocument& doc, std::uint32_t id, float x, float y, std::string name = {}) {
    map::Waypoint w;
    w.id = id;
    w.x = x;
    w.y = y;
    w.name = std::move(name);
    w.flags = 1;
    doc.wayPoints.waypoints.push_back(std::move(w));
    return doc.wayPoints.waypoints.back();
}

inline std::string withName(DocObject& o, std::string name) {
    if (!o.header.details) {
        o.header.detailsFlag = 1;
        o.header.details = map::ObjectDetails{};
    }
    o.header.details->scriptName = name;
    return name;
}

inline const std::string& scriptName(const MapDocument& doc, std::uint32_t id) {
    return doc.objects.at(id).header.details->scriptName;
}

// A blank document: every section listed, so that edits apply.
inline MapDocument blankDoc() {
    return MapDocument::blank();
}

// The text of the FormatError `run` throws; fails the test when it throws none.
inline std::string formatErrorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const FormatError& e) {
        return e.what();
    }
    ADD_FAILURE() << "no FormatError";
    return {};
}

} // namespace qor::mapedit::testing

#pragma once

// A small thing database for the map check and helpers over its issues.

#include "mapedit/check/map_checker.h"
#include "mapedit/document/map_document.h"
#include "qor/things/thing_db.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace qor::mapedit {

inline void PrintTo(const Issue& i, std::ostream* os) {
    *os << (i.severity == 0 ? "error" : "warning") << " at " << i.where << ": " << i.text;
}

namespace checktest {

// Floors "Plain" and "Dirt"; edge set "Rim" of sizes 2 and 3 (10 shapes) with
// 16 images; wall types "Stone" (images for shape 0 only) and "Bare" (none);
// the object types the record checks name; creatures the game sends to the
// players ("Wolf", "Statue") and one it never sends ("Imp").
inline const things::ThingDb& things() {
    static const things::ThingDb db = [] {
        testdata::ThingDbBuilder b;
        b.addFloor("Plain");
        b.addFloor("Dirt");
        b.addEdge("Rim", 2, 3);
        b.addWall("Stone");
        b.addWall("Bare").directions[0].clear();
        b.addType("PlayerStart", {"CLASS = MARKER"});
        b.addType("Crate", {"CLASS = IMMOBILE"});
        b.addType("Exit", {"CLASS = EXIT + IMMOBILE", "XFER = ExitXfer"});
        b.addType("Glyph", {"CLASS = IMMOBILE", "XFER = GlyphXfer"});
        b.addType("Gen", {"CLASS = IMMOBILE", "XFER = MonsterGeneratorXfer"});
        b.addType("Imp", {"CLASS = MONSTER"});
        b.addType("Plate", {"CLASS = TRIGGER", "XFER = TriggerXfer"});
        b.addType("Wolf", {"CLASS = MONSTER + COMPLEX", "XFER = MonsterXfer"});
        b.addType("Statue", {"CLASS = MONSTER + IMMOBILE"});
        b.addType("WoodenDoor", {"CLASS = DOOR + IMMOBILE", "XFER = DoorXfer"});
        things::ThingDb db = b.parsed();
        db.edges[0].images.resize(16); // two frames' worth of images, more than its shapes
        return db;
    }();
    return db;
}

// A blank document with a PlayerStart, which the check finds clean.
inline MapDocument cleanDocument() {
    MapDocument doc = MapDocument::blank();
    DocObject start;
    start.typeName = "PlayerStart";
    start.header.extent = 1;
    doc.addObject(start);
    return doc;
}

inline Issue error(std::string where, std::string text) {
    return {0, std::move(where), std::move(text)};
}
inline Issue warning(std::string where, std::string text) {
    return {1, std::move(where), std::move(text)};
}

inline std::vector<Issue> check(const MapDocument& doc) {
    return checkMap(doc, things());
}

} // namespace checktest
} // namespace qor::mapedit

// Runs what a peer's op meets on the host before it is committed: random op
// bytes decoded, given free numbers, rewritten through a stored renumbering,
// merged with the document's polygon and group lists, stripped and applied
// to a copy of a fixture document (polygons and groups with keys, objects
// in a chest, waypoints). Nothing may escape but the codecs' and writers'
// errors, and a failed apply leaves the copy as it was. The session undo
// check of the edit then runs against the copy.

#include "mapedit/edits/apply_edit.h"
#include "mapedit/edits/edit_codec.h"
#include "mapedit/session/freshen_ids.h"
#include "mapedit/session/id_remap.h"
#include "mapedit/session/section_merge.h"
#include "mapedit/session/undo_check.h"
#include "qor/core/format_error.h"
#include "testdata/fixture_game.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

using namespace qor::mapedit;
namespace map = qor::map;

const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = qor::testdata::fixtureThingDb();
    return db;
}

DocObject object(const char* type, std::uint32_t extent, std::uint32_t carrier) {
    DocObject o;
    o.typeName = type;
    o.header.extent = extent;
    o.header.x = 100.0f * static_cast<float>(extent);
    o.header.y = 50;
    o.carrier = carrier;
    if (carrier == 0 && extent == 1) {
        o.header.details = map::ObjectDetails{};
        o.header.details->onPickup = map::ScriptHandler{};
        o.header.details->decay = 0;
    } else {
        o.header.detailsFlag = 0;
    }
    return o;
}

MapDocument fixture() {
    MapDocument doc = MapDocument::blank();
    doc.name = "fuzz";
    doc.objects.emplace(1, object("Chest", 1, 0));
    doc.objects.emplace(2, object("Barrel", 2, 1));
    doc.objects.emplace(3, object("Barrel", 3, 0));
    doc.nextObjectId = 4;
    for (std::uint32_t id = 1; id <= 3; ++id) {
        map::Waypoint w;
        w.id = id;
        w.x = static_cast<float>(id);
        w.flags = 1;
        if (id > 1)
            w.links.push_back({id - 1, 0x80});
        doc.wayPoints.waypoints.push_back(w);
    }
    doc.polygons.points = {{1, 0, 0}, {2, 10, 0}, {0xFFFFFFFEu, 10, 10}};
    Polygon a, b;
    a.name = "a";
    a.corners = {1, 2, 0xFFFFFFFEu};
    b.name = "b";
    b.corners = {2};
    doc.polygons.polygons = {a, b};
    doc.polygonIds = {3, 7};
    doc.nextPolygonId = 8;
    map::Group g1, g2;
    g1.name = "things";
    g1.id = 5;
    g1.members = {1, 3};
    g2.name = "points";
    g2.kind = map::groupOfWaypoints;
    g2.id = 0x7FFFFFFF;
    g2.members = {2};
    doc.groupData.groups = {g1, g2};
    doc.groupIds = {1, 2};
    doc.nextGroupId = 3;
    return doc;
}

// What the host stored of an earlier commit of the sender's.
IdRemap storedRecord() {
    IdRemap r;
    r.objects = {{3, 1}};
    r.extents = {{1, {9, 1}}};
    r.waypoints = {{4, 2}};
    r.polygonKeys = {{7, 3}, {9, 7}};
    r.groupKeys = {{2, 1}};
    r.groupIds = {{5, 0x7FFFFFFF}};
    return r;
}

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const MapDocument doc = fixture();
    static const IdRemap record = storedRecord();
    Edit edit;
    try {
        edit = decodeEdit(data, size, things());
    } catch (const qor::FormatError&) {
        return 0;
    }
    MapDocument copy = doc;
    Edit inverse;
    bool applied = false;
    try {
        IdRemap fresh;
        freshenIds(copy, edit, &fresh);
        remapIds(edit, record);
        mergeSectionOps(copy, edit, MergeMode::Commit, &fresh);
        check(copy == doc);
        const Edit stripped = stripAnnotations(edit);
        try {
            inverse = apply(copy, stripped);
            applied = true;
        } catch (const qor::FormatError&) {
            check(copy == doc);
        }
    } catch (const qor::FormatError&) {
        check(copy == doc);
    }
    std::vector<Conflict> conflicts;
    try {
        const Edit r = checkUndoStep(copy, applied ? inverse : edit, edit, conflicts);
        check(r.ops.size() <= (applied ? inverse : edit).ops.size());
    } catch (const qor::FormatError&) {
    }
    return 0;
}

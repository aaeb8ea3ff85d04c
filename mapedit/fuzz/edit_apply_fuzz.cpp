// Decodes arbitrary bytes as an edit in the op format and, when they decode,
// applies the edit to a copy of a fixture document (a chest holding two
// items, over the fixture thing database). Either the edit is refused and
// the copy still equals the document, or applying its inverse gives the
// document back in every member but the three id counters. What decodes
// must encode and decode again to the same edit. Floats are compared as
// the op format writes them, so that a NaN in an edit equals itself.

#include "mapedit/document/read_document.h"
#include "mapedit/edits/apply_edit.h"
#include "mapedit/edits/edit_codec.h"
#include "qor/core/format_error.h"
#include "qor/map/map_file.h"
#include "testdata/fixture_game.h"
#include "testdata/quirk_maps.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

struct Fixture {
    qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    qor::mapedit::MapDocument doc;

    Fixture() {
        for (const auto& q : qor::testdata::quirkMaps(things))
            if (q.name == "chest holding two items")
                doc = qor::mapedit::readDocument(qor::map::MapFile(q.bytes.data(), q.bytes.size()), things);
    }
};

// The members that hold floats (objects, waypoints, polygon points) as the
// op format writes them, so that a NaN the edit brought compares equal to
// itself; every other member as it is. The counters count only when asked.
bool sameDocument(qor::mapedit::MapDocument a, qor::mapedit::MapDocument b, const qor::things::ThingDb& things,
                  bool counters) {
    using namespace qor::mapedit;
    auto floats = [&](MapDocument& d) {
        AddObjectsOp objects;
        for (auto& [id, o] : d.objects)
            objects.objects.push_back({id, std::move(o)});
        WaypointsOp points;
        for (auto& w : d.wayPoints.waypoints)
            points.changes.push_back({w.id, std::move(w), 0, false});
        PolygonsOp polygons{
            d.polygons.version, std::move(d.polygons.points), std::move(d.polygons.polygons), {}, {}, {}};
        d.objects.clear();
        d.wayPoints.waypoints.clear();
        d.polygons = {};
        return encodeEdit(Edit{"", {objects, points, polygons}}, things);
    };
    if (!counters) {
        a.nextObjectId = b.nextObjectId;
        a.nextPolygonId = b.nextPolygonId;
        a.nextGroupId = b.nextGroupId;
    }
    return floats(a) == floats(b) && a == b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Fixture fixture;
    qor::mapedit::Edit edit;
    try {
        edit = qor::mapedit::decodeEdit(data, size, fixture.things);
    } catch (const qor::FormatError&) {
        return 0;
    }
    // Compared as bytes: a NaN in the edit is equal to itself there.
    const std::vector<std::uint8_t> again = qor::mapedit::encodeEdit(edit, fixture.things);
    if (qor::mapedit::encodeEdit(qor::mapedit::decodeEdit(again.data(), again.size(), fixture.things),
                                 fixture.things) != again)
        __builtin_trap();

    qor::mapedit::MapDocument copy = fixture.doc;
    qor::mapedit::Edit inverse;
    try {
        inverse = qor::mapedit::apply(copy, edit);
    } catch (const qor::FormatError&) {
        if (!sameDocument(copy, fixture.doc, fixture.things, true))
            __builtin_trap();
        return 0;
    }
    qor::mapedit::apply(copy, inverse);
    if (!sameDocument(copy, fixture.doc, fixture.things, false))
        __builtin_trap();
    return 0;
}

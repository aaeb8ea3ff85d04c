// Decodes arbitrary bytes as an edit in the op format and, when they decode,
// applies the edit to a copy of a fixture document (a chest holding two
// items, over the fixture thing database). Either the edit is refused and
// the copy still equals the document, or applying its inverse gives the
// document back in every member but the three id counters. What decodes
// must encode and decode again to the same edit.

#include "qor/core/format_error.h"
#include "qor/map/map_file.h"
#include "qorsdl/src/editor/document/read_document.h"
#include "qorsdl/src/editor/edits/apply_edit.h"
#include "qorsdl/src/editor/edits/edit_codec.h"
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

bool sameContent(qor::mapedit::MapDocument a, const qor::mapedit::MapDocument& b) {
    a.nextObjectId = b.nextObjectId;
    a.nextPolygonId = b.nextPolygonId;
    a.nextGroupId = b.nextGroupId;
    return a == b;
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
    const std::vector<std::uint8_t> again = qor::mapedit::encodeEdit(edit, fixture.things);
    if (!(qor::mapedit::decodeEdit(again.data(), again.size(), fixture.things) == edit))
        __builtin_trap();

    qor::mapedit::MapDocument copy = fixture.doc;
    qor::mapedit::Edit inverse;
    try {
        inverse = qor::mapedit::apply(copy, edit);
    } catch (const qor::FormatError&) {
        if (!(copy == fixture.doc))
            __builtin_trap();
        return 0;
    }
    qor::mapedit::apply(copy, inverse);
    if (!sameContent(copy, fixture.doc))
        __builtin_trap();
    return 0;
}

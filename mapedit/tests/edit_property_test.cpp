// Random edits of every kind over the fixture game's Estate and the quirk
// maps: a failing edit leaves the document exactly as it was; one that
// applies, followed by its inverse, gives back every member but the id
// counters; and the edit sent through the op codec applies as it does.
#include "document_fixture.h"
#include "random_edits.h"

#include "mapedit/document/read_document.h"
#include "mapedit/edits/apply_edit.h"
#include "mapedit/edits/edit_codec.h"
#include "testdata/quirk_maps.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::testing;

std::vector<std::pair<std::string, MapDocument>> documents() {
    std::vector<std::pair<std::string, MapDocument>> out;
    qor::testdata::TempFolder folder;
    qor::testdata::writeFixtureGame(folder.path());
    out.emplace_back("Estate", loadDocument(folder / "maps" / "Estate" / "Estate.map", fixtureThings(),
                                            qor::StockKeys(qor::testdata::testKeyTable())));
    for (const auto& q : qor::testdata::quirkMaps(fixtureThings()))
        out.emplace_back(q.name, readDocument(parse(q.bytes), fixtureThings()));
    return out;
}

bool sameContent(MapDocument a, const MapDocument& b) {
    a.nextObjectId = b.nextObjectId;
    a.nextPolygonId = b.nextPolygonId;
    a.nextGroupId = b.nextGroupId;
    return a == b;
}

std::string kindsOf(const Edit& e) {
    std::string kinds;
    for (const Op& op : e.ops)
        kinds += std::to_string(op.index()) + " ";
    return kinds;
}

// The members that differ, for a failure's message.
std::string differing(const MapDocument& a, const MapDocument& b) {
    std::string out;
    auto note = [&](bool same, const char* name) {
        if (!same)
            out += std::string(name) + " ";
    };
    note(a.sections == b.sections, "sections");
    note(a.walls == b.walls, "walls");
    note(a.tiles == b.tiles, "tiles");
    note(a.objects == b.objects, "objects");
    note(a.wayPoints == b.wayPoints, "wayPoints");
    note(a.secretWalls == b.secretWalls && a.destructableWalls == b.destructableWalls && a.windowWalls == b.windowWalls,
         "wall lists");
    note(a.polygons == b.polygons && a.polygonIds == b.polygonIds, "polygons");
    note(a.groupData == b.groupData && a.groupIds == b.groupIds, "groups");
    return out.empty() ? "records" : out;
}

TEST(EditProperty, RandomEditsInvertExactlyAndTravelUnchanged) {
    int applied = 0, refused = 0;
    std::uint32_t seed = 1;
    for (const auto& [name, doc] : documents()) {
        SCOPED_TRACE(name);
        RandomEdits random(seed++);
        const int rounds = name == "Estate" ? 400 : 60;
        MapDocument current = doc;
        for (int round = 0; round < rounds; ++round) {
            const Edit e = random.edit(current);
            const std::vector<std::uint8_t> bytes = encodeEdit(e, fixtureThings());
            const Edit travelled = decodeEdit(bytes.data(), bytes.size(), fixtureThings());
            MapDocument changed = current;
            MapDocument viaCodec = current;
            std::string failure;
            try {
                const Edit inverse = apply(changed, e);
                ++applied;
                apply(viaCodec, travelled);
                ASSERT_TRUE(viaCodec == changed) << "round " << round;
                MapDocument undone = changed;
                apply(undone, inverse);
                ASSERT_TRUE(sameContent(undone, current)) << "round " << round << ", op kinds " << kindsOf(e)
                                                          << ", differing: " << differing(undone, current);
                // Walk on from the changed document, so that edits meet
                // states that edits made.
                current = std::move(changed);
            } catch (const qor::FormatError& error) {
                ++refused;
                ASSERT_TRUE(changed == current) << "round " << round << ": " << error.what();
                ASSERT_EQ(formatErrorOf([&] { apply(viaCodec, travelled); }), error.what());
            }
        }
    }
    EXPECT_GT(applied, 200);
    EXPECT_GT(refused, 50);
}

} // namespace

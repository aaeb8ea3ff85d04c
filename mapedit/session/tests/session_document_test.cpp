#include "mapedit/session/session_document.h"
#include "mapedit/document/read_document.h"
#include "mapedit/tests/document_fixture.h"
#include "qor/core/byte_writer.h"
#include "testdata/quirk_maps.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::testing;
using Bytes = std::vector<std::uint8_t>;

MapDocument quirk(const std::string& name) {
    for (const auto& q : qor::testdata::quirkMaps(fixtureThings()))
        if (q.name == name)
            return readDocument(parse(q.bytes), fixtureThings());
    ADD_FAILURE() << name;
    return {};
}

// The chest and its two items renumbered 7 (chest), 3 and 12.
MapDocument renumberedChest() {
    MapDocument doc = quirk("chest holding two items");
    EXPECT_EQ(doc.objects.size(), 3u);
    std::map<std::uint32_t, std::uint32_t> to;
    const std::uint32_t fresh[] = {7, 3, 12};
    std::size_t i = 0;
    for (const auto& [id, o] : doc.objects)
        to[id] = fresh[i++];
    std::map<std::uint32_t, DocObject> objects;
    for (auto [id, o] : doc.objects) {
        if (o.carrier != 0)
            o.carrier = to.at(o.carrier);
        o.order += 100;
        objects.emplace(to.at(id), o);
    }
    doc.objects = objects;
    doc.nextObjectId = 20;
    doc.scriptSource = "function Spawn() end";
    doc.name = "chests";
    doc.stock = true;
    return doc;
}

Bytes encode(const MapDocument& doc) {
    return encodeSessionDocument(doc, fixtureThings());
}
MapDocument decode(const Bytes& b) {
    return decodeSessionDocument(b.data(), b.size(), fixtureThings());
}

// Where the fields after the map bytes start.
std::size_t tailOffset(const Bytes& b) {
    return 10 + (b[6] | (b[7] << 8) | (b[8] << 16) | (std::size_t{b[9]} << 24));
}

TEST(SessionDocument, KeepsSessionIdsOrderKeysAndCounters) {
    const MapDocument doc = renumberedChest();
    const MapDocument back = decode(encode(doc));
    EXPECT_EQ(back.objects, doc.objects);
    ASSERT_TRUE(back.objects.contains(7));
    EXPECT_EQ(back.objects.at(3).carrier, 7u);
    EXPECT_EQ(back.objects.at(12).carrier, 7u);
    EXPECT_EQ(back.nextObjectId, 20u);
    EXPECT_EQ(back.scriptSource, doc.scriptSource);
    EXPECT_EQ(back.name, "chests");
    EXPECT_TRUE(back.stock);
    EXPECT_EQ(copyThroughSessionDocument(back, fixtureThings()), back);

    MapDocument empty = MapDocument::blank();
    empty.scriptSource = "";
    const MapDocument e = decode(encode(empty));
    EXPECT_TRUE(e.objects.empty());
    EXPECT_EQ(e.scriptSource, std::optional<std::string>(""));
    empty.scriptSource.reset();
    EXPECT_FALSE(decode(encode(empty)).scriptSource);
    const Bytes b = encode(empty);
    EXPECT_EQ(Bytes(b.begin() + tailOffset(b), b.begin() + tailOffset(b) + 4), (Bytes{0, 0, 0, 0}));
}

TEST(SessionDocument, RefusedDocuments) {
    const MapDocument doc = renumberedChest();
    const Bytes good = encode(doc);
    const std::size_t tail = tailOffset(good);
    auto edited = [&](auto change) {
        Bytes b = good;
        change(b);
        return b;
    };
    auto setU32 = [](Bytes& b, std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
    };
    // Pairs at tail + 4, 12 bytes each; the next object id after them.
    const std::size_t next = tail + 4 + 3 * 12;
    MapDocument noPolygonKeys = doc;
    noPolygonKeys.polygons.polygons.push_back(Polygon{});
    const std::pair<Bytes, std::string> cases[] = {
        {edited([](Bytes& b) { b[4] = 2; }), "session document: not one (or a newer format)"},
        {edited([](Bytes& b) { b[0] = 'X'; }), "session document: not one (or a newer format)"},
        {edited([](Bytes& b) { b.push_back(0); }), "session document: bytes left over"},
        {edited([&](Bytes& b) { setU32(b, tail, 2); }), "session document: the object ids don't match its records"},
        {edited([&](Bytes& b) { setU32(b, tail + 4 + 12, b[tail + 4]); }),
         "session document: an object id given twice"},
        {edited([&](Bytes& b) { setU32(b, tail + 4, 0); }), "session document: bad ids or id counters"},
        {edited([&](Bytes& b) { setU32(b, next, 12); }), "session document: bad ids or id counters"},
        {edited([&](Bytes& b) { setU32(b, next + 4, 0x40000000); }),
         "session document: count 1073741824 runs past the end of the data at offset " + std::to_string(next + 8)},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(formatErrorOf([&] { decode(bytes); }), text);
}

TEST(SessionDocument, ATypeTheThingTableLacksIsRefusedEvenUnused) {
    // The map's table of types goes out as it came in: an entry no object
    // uses would still make the document one that can't be written.
    MapDocument doc = renumberedChest();
    ASSERT_TRUE(doc.objectToc);
    std::uint16_t last = 0;
    for (const auto& e : doc.objectToc->entries)
        last = std::max(last, e.id);
    for (const auto& [id, o] : doc.objects)
        ASSERT_NE(o.typeName, "Barrel");
    doc.objectToc->entries.push_back({static_cast<std::uint16_t>(last + 1), "Barrel"});
    Bytes b = encode(doc);
    EXPECT_NO_THROW(decode(b));
    // Renamed in the bytes, as no encoder here would write it.
    const std::string known = "Barrel", unknown = "Barreq";
    const auto at = std::search(b.begin(), b.end(), known.begin(), known.end());
    ASSERT_NE(at, b.end());
    std::copy(unknown.begin(), unknown.end(), at);
    EXPECT_EQ(formatErrorOf([&] { decode(b); }), "map editor: object type Barreq is not in thing.bin");
}

TEST(SessionDocument, MoreObjectsThanAGameHoldsAreRefusedBeforeTheMapIsRead) {
    // Held in memory an object takes many times its bytes: a count past
    // the cap fails before the map bytes are looked at, spoiled ones too.
    Bytes b = encode(renumberedChest());
    const std::size_t tail = tailOffset(b);
    for (std::size_t at = 10; at < tail; ++at)
        b[at] = 0xEE;
    const auto withCount = [&](std::uint32_t n) {
        for (int k = 0; k < 4; ++k)
            b[tail + k] = static_cast<std::uint8_t>(n >> (8 * k));
        return formatErrorOf([&] { decode(b); });
    };
    EXPECT_EQ(withCount(0x8000), "session document: 32768 objects, more than a game holds (32767 at most)");
    EXPECT_EQ(withCount(0xFFFFFFFF), "session document: 4294967295 objects, more than a game holds (32767 at most)");
    EXPECT_NE(withCount(sessionDocumentObjectCap).rfind("session document: ", 0), 0u) << "the map bytes are read";
}

TEST(SessionDocument, KeysMustBeOnePerRecordNonZeroDistinctAndBelowTheirCounter) {
    MapDocument doc = MapDocument::blank();
    doc.polygons.points = {{1, 0, 0}, {2, 5, 0}, {3, 5, 5}};
    Polygon p;
    p.corners = {1, 2, 3};
    doc.polygons.polygons = {p, p};
    doc.polygonIds = {4, 9};
    doc.nextPolygonId = 10;
    EXPECT_EQ(decode(encode(doc)).polygonIds, (std::vector<std::uint32_t>{4, 9}));
    const std::vector<std::uint32_t> badKeys[] = {{4}, {4, 0}, {4, 4}, {4, 10}};
    for (const auto& keys : badKeys) {
        MapDocument bad = doc;
        bad.polygonIds = keys;
        EXPECT_EQ(formatErrorOf([&] { decode(encode(bad)); }), "session document: bad ids or id counters");
    }
}

} // namespace

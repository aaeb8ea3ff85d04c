#include "document_fixture.h"

#include "mapedit/edits/edit_codec.h"
#include "qor/core/byte_writer.h"
#include "qor/map/polygons.h"
#include "sample_edits.h"

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::testing;

using Bytes = std::vector<std::uint8_t>;

Edit decode(const Bytes& b) {
    return decodeEdit(b.data(), b.size(), fixtureThings());
}

TEST(Edit, EmptinessAndSize) {
    EXPECT_TRUE(Edit{}.empty());
    EXPECT_TRUE((Edit{"x", {WallsOp{}, TilesOp{}}}.empty()));
    EXPECT_FALSE((Edit{"x", {WallsOp{}, MapInfoOp{}}}.empty()));
    EXPECT_FALSE((Edit{"x", {RemoveObjectsOp{{1}}}}.empty()));
    Edit e{"abc", {}};
    EXPECT_EQ(editSize(e), sizeof(Edit) + 3);
    e.ops.push_back(RemoveObjectsOp{{1, 2}});
    EXPECT_EQ(editSize(e), sizeof(Edit) + 3 + sizeof(Op) + 8);
    qor::map::FloorTile t;
    t.edges.resize(2);
    e.ops = {TilesOp{{{0, 0, t}, {2, 0, std::nullopt}}}};
    EXPECT_EQ(editSize(e), sizeof(Edit) + 3 + sizeof(Op) + 2 * sizeof(TileChange) + 2 * sizeof(qor::map::TileEdge));
}

TEST(EditCodec, TheSmallestEdit) {
    const Bytes bytes = encodeEdit(Edit{"abc", {}}, fixtureThings());
    EXPECT_EQ(bytes, (Bytes{0x51, 0x58, 0x4F, 0x50, 0x03, 0x03, 0x00, 0x61, 0x62, 0x63, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(decode(bytes), (Edit{"abc", {}}));
}

TEST(EditCodec, EveryKindComesBackAsItWas) {
    const std::vector<Edit> edits = sampleEdits();
    ASSERT_EQ(edits.size(), opKindCount);
    for (std::size_t kind = 0; kind < edits.size(); ++kind) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(edits[kind].ops.at(0).index(), kind);
        const Bytes bytes = encodeEdit(edits[kind], fixtureThings());
        EXPECT_EQ(bytes.at(11 + edits[kind].label.size()), kind);
        EXPECT_EQ(decode(bytes), edits[kind]);
    }
}

TEST(EditCodec, RefusalsWithTheirOffsets) {
    const Bytes abc = encodeEdit(Edit{"abc", {}}, fixtureThings());
    const Bytes none = encodeEdit(Edit{"", {}}, fixtureThings());
    auto with = [](Bytes b, std::size_t at, std::uint8_t v) {
        b.at(at) = v;
        return b;
    };
    Bytes kind16 = none;
    kind16[7] = 1;
    kind16.push_back(16);
    Bytes count1000 = none;
    count1000[7] = 0xE8, count1000[8] = 0x03;
    count1000.resize(20);
    Bytes trailing = abc;
    trailing.push_back(0);
    struct Case {
        Bytes bytes;
        std::string text;
    };
    const Case cases[] = {
        {with(abc, 0, 'X'), "map editor op: not an op at offset 4"},
        {with(abc, 4, 0), "map editor op: op format 0 at offset 5"},
        {with(abc, 4, 5), "map editor op: op format 5 at offset 5"},
        {kind16, "map editor op: unknown op part at offset 12"},
        {count1000, "map editor op: count past the end at offset 11"},
        {trailing, "map editor op: 1 unread trailing bytes at offset 14"},
        {Bytes(abc.begin(), abc.begin() + 9),
         "map editor op: unexpected end of data (need 3 bytes, have 2) at offset 7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatErrorOf([&] { decode(c.bytes); }), c.text);
    // An object of a type the thing database lacks, both ways.
    Edit unknown{"", {AddObjectsOp{{{1, DocObject{}}}}}};
    std::get<AddObjectsOp>(unknown.ops[0]).objects[0].object.typeName = "Nothing";
    EXPECT_EQ(formatErrorOf([&] { encodeEdit(unknown, fixtureThings()); }),
              "map editor: object type Nothing is not in thing.bin");
    EXPECT_EQ(formatErrorOf([&] {
                  encodeEdit(Edit{std::string(65536, 'a'), {}}, fixtureThings());
              }),
              "map editor op: string too long");
}

// The bytes of an edit of one op in an older format.
Bytes older(std::uint8_t format, std::uint8_t kind, const Bytes& body) {
    qor::ByteWriter w;
    w.putU32(0x504F5851u);
    w.putU8(format);
    w.putU16(0);
    w.putU32(1);
    w.putU8(kind);
    w.putBytes(body.data(), body.size());
    return w.bytes;
}

TEST(EditCodec, OlderFormats) {
    qor::map::Polygons section;
    section.points = {{1, 2, 3}};
    const Bytes body = qor::map::writePolygons(section);
    qor::ByteWriter poly;
    poly.putU32(static_cast<std::uint32_t>(body.size()));
    poly.putBytes(body.data(), body.size());
    const Bytes format1 = poly.bytes;
    poly.putU32(2);
    poly.putU32(5);
    poly.putU32(6);
    const Bytes format2 = poly.bytes;
    {
        const auto op = std::get<PolygonsOp>(decode(older(1, 11, format1)).ops.at(0));
        EXPECT_TRUE(op.ids.empty());
        EXPECT_EQ(op.points, section.points);
    }
    {
        const auto op = std::get<PolygonsOp>(decode(older(2, 11, format2)).ops.at(0));
        EXPECT_EQ(op.ids, (std::vector<std::uint32_t>{5, 6}));
        EXPECT_FALSE(op.base);
    }
    // A flags byte of 2: "created" without a waypoint now, a waypoint before.
    qor::ByteWriter wp;
    wp.putU32(1);
    wp.putU32(7);
    wp.putU32(static_cast<std::uint32_t>(-1));
    wp.putU8(2);
    {
        const auto c = std::get<WaypointsOp>(decode(older(3, 6, wp.bytes)).ops.at(0)).changes.at(0);
        EXPECT_FALSE(c.waypoint);
        EXPECT_TRUE(c.created);
    }
    wp.putU32(7);
    wp.putF32(1);
    wp.putF32(2);
    wp.putU16(0);
    wp.putU32(1);
    wp.putU32(0);
    {
        const auto c = std::get<WaypointsOp>(decode(older(2, 6, wp.bytes)).ops.at(0)).changes.at(0);
        ASSERT_TRUE(c.waypoint);
        EXPECT_EQ(c.waypoint->id, 7u);
        EXPECT_FALSE(c.created);
    }
}

TEST(EditCodec, PolygonVersionsAndNegativeTiles) {
    PolygonsOp op;
    op.version = 3;
    op.polygons.resize(1);
    EXPECT_EQ(std::get<PolygonsOp>(decode(encodeEdit(Edit{"", {op}}, fixtureThings())).ops[0]).version, 3);
    op.polygons[0].flags = 1;
    const auto back = std::get<PolygonsOp>(decode(encodeEdit(Edit{"", {op}}, fixtureThings())).ops[0]);
    EXPECT_EQ(back.version, 4);
    EXPECT_EQ(back.polygons[0].flags, 1u);

    const Bytes bytes = encodeEdit(Edit{"", {TilesOp{{{1, -1, std::nullopt}}}}}, fixtureThings());
    // Kind, count, then x and y.
    EXPECT_EQ(Bytes(bytes.begin() + 16, bytes.begin() + 20), (Bytes{0x01, 0x00, 0xFF, 0xFF}));
    EXPECT_EQ(std::get<TilesOp>(decode(bytes).ops[0]).changes[0].y, -1);
}

TEST(EditCodec, SecretRecordsOnlyWithTheirFlag) {
    WallState s;
    s.secret.x = 77;
    const Bytes without = encodeEdit(Edit{"", {WallsOp{{{{1, 2}, s}}}}}, fixtureThings());
    s.hasSecret = true;
    const Bytes with = encodeEdit(Edit{"", {WallsOp{{{{1, 2}, s}}}}}, fixtureThings());
    EXPECT_EQ(with.size(), without.size() + 23);
    EXPECT_EQ(std::get<WallsOp>(decode(with).ops[0]).changes[0].state->secret.x, 77u);
}

} // namespace

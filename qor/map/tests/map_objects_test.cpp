#include "qor/map/map_file.h"
#include "qor/map/object_data.h"
#include "qor/map/object_header.h"
#include "qor/map/object_nesting.h"
#include "qor/map/object_toc.h"
#include "qor/map/object_xfer.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/crc32.h"
#include "qor/core/format_error.h"
#include "qor/map/tests/chained_bytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qor::map {
namespace {

using testdata::Bytes;
using testdata::errorOf;

struct Out : qor::testing::ChainedBytes<Out> {
    // The fixed part of a header.
    Out& head(std::uint16_t version, std::uint8_t detailsFlag) {
        return u16(version).u32(77).u32(5).f32(1.5f).f32(-2.0f).u8(detailsFlag);
    }
    // Details up to xStatus: flags, name "Bob", team 2, 1 carried, owned {9, 10}.
    Out& details(std::uint8_t inventory = 1) {
        return u32(0x11).u8(3).put("Bob").u8(2).u8(inventory).u16(2).u32(9).u32(10).u32(0x22);
    }
};

ObjectHeader readHeader(const Bytes& b, bool wholly = true) {
    ByteReader r(b, "hdr");
    ObjectHeader h = readObjectHeader(r);
    if (wholly)
        r.expectEnd();
    return h;
}

Bytes writeHeader(const ObjectHeader& h) {
    ByteWriter w;
    writeObjectHeader(w, h);
    return w.bytes;
}

TEST(ObjectHeader, EveryVersionReadsAndWritesBackItsOwnLayout) {
    const std::vector<Bytes> cases = {
        Out().head(61, 0).b,
        Out().head(64, 0).b,
        Out().head(61, 1).details().b,
        Out().head(62, 2).details().b, // any non-zero flag is kept
        Out().head(63, 1).details().handler(1, "OnTake", 3).b,
        Out().head(64, 1).details().handler(0xFFFF, "", 0).u32(900).b,
    };
    for (const auto& bytes : cases) {
        ObjectHeader h = readHeader(bytes);
        EXPECT_EQ(writeHeader(h), bytes) << "version " << h.version;
    }

    ObjectHeader h = readHeader(cases[5]);
    EXPECT_EQ(h.extent, 77u);
    EXPECT_EQ(h.scriptId, 5u);
    EXPECT_EQ(h.x, 1.5f);
    EXPECT_EQ(h.y, -2.0f);
    ASSERT_TRUE(h.details);
    EXPECT_EQ(h.details->scriptName, "Bob");
    EXPECT_EQ(h.details->team, 2);
    EXPECT_EQ(h.details->ownedObjects, (std::vector<std::uint32_t>{9, 10}));
    EXPECT_EQ(h.details->xStatus, 0x22u);
    ASSERT_TRUE(h.details->onPickup);
    EXPECT_EQ(h.details->onPickup->version, -1);
    EXPECT_EQ(h.details->decay, 900u);
    EXPECT_EQ(readHeader(cases[3]).detailsFlag, 2);
    EXPECT_FALSE(readHeader(cases[2]).details->onPickup);
}

TEST(ObjectHeader, ReadingRefusesWhatTheGameCannotLoad) {
    const std::string long1023(1023, 'h'), long1024(1024, 'h');
    EXPECT_EQ(readHeader(Out().head(63, 1).details().handler(1, long1023, 0).b).details->onPickup->name.size(), 1023u);
    struct Case {
        Bytes bytes;
        std::string text;
    };
    const std::vector<Case> cases = {
        {Out().head(60, 0).b, "hdr: unsupported object header version 60 at offset 2"},
        {Out().head(65, 0).b, "hdr: unsupported object header version 65 at offset 2"},
        {Out().head(63, 1).details().handler(2, "", 0).b, "hdr: unsupported script handler version 2 at offset 45"},
        {Out().head(63, 1).details().handler(1, long1024, 0).b, "hdr: script handler name too long at offset 49"},
        {Out().head(61, 1).u32(0).u8(5).put("ab").b, "hdr: unexpected end of data (need 5 bytes, have 2) at offset 24"},
        {Out().head(61, 1).u32(0).u8(0).u8(0).u8(0).u16(1000).u32(1).b,
         "hdr: unexpected end of data (need 4 bytes, have 0) at offset 32"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { readHeader(c.bytes, false); }), c.text);
}

TEST(ObjectHeader, WritingRefusesInconsistentHeaders) {
    auto withDetails = [](std::uint16_t version) {
        ObjectHeader h;
        h.version = version;
        h.detailsFlag = 1;
        h.details.emplace();
        if (version > 62)
            h.details->onPickup.emplace();
        if (version > 63)
            h.details->decay = 0;
        return h;
    };
    struct Case {
        const char* what;
        std::function<ObjectHeader()> make;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"version 60",
         [] {
             ObjectHeader h;
             h.version = 60;
             return h;
         },
         "ObjectHeader: unsupported version 60"},
        {"version 65",
         [] {
             ObjectHeader h;
             h.version = 65;
             return h;
         },
         "ObjectHeader: unsupported version 65"},
        {"flag without details",
         [] {
             ObjectHeader h;
             h.detailsFlag = 1;
             return h;
         },
         "ObjectHeader: detailsFlag doesn't match details"},
        {"details without flag",
         [&] {
             auto h = withDetails(61);
             h.detailsFlag = 0;
             return h;
         },
         "ObjectHeader: detailsFlag doesn't match details"},
        {"63 without onPickup",
         [&] {
             auto h = withDetails(63);
             h.details->onPickup.reset();
             return h;
         },
         "ObjectHeader: optional fields don't match the version"},
        {"62 with onPickup",
         [&] {
             auto h = withDetails(62);
             h.details->onPickup.emplace();
             return h;
         },
         "ObjectHeader: optional fields don't match the version"},
        {"63 with decay",
         [&] {
             auto h = withDetails(63);
             h.details->decay = 1;
             return h;
         },
         "ObjectHeader: optional fields don't match the version"},
        {"long script name",
         [&] {
             auto h = withDetails(61);
             h.details->scriptName = std::string(256, 'n');
             return h;
         },
         "string too long for a u8 length: " + std::string(32, 'n') + "..."},
        {"too many owned",
         [&] {
             auto h = withDetails(61);
             h.details->ownedObjects.resize(65536);
             return h;
         },
         "owned objects: too many entries (65536)"},
        {"handler name 1024",
         [&] {
             auto h = withDetails(63);
             h.details->onPickup->name = std::string(1024, 'h');
             return h;
         },
         "script handler the game can't load"},
        {"handler version 2",
         [&] {
             auto h = withDetails(64);
             h.details->onPickup->version = 2;
             return h;
         },
         "script handler the game can't load"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { writeHeader(c.make()); }), c.text) << c.what;

    auto ok = withDetails(63);
    ok.details->onPickup->name = std::string(1023, 'h');
    EXPECT_EQ(readHeader(writeHeader(ok)), ok);
}

TEST(ObjectHeader, EmptyScriptNameIsAZeroLengthPut) {
    ObjectHeader h;
    h.detailsFlag = 1;
    h.details.emplace();
    ByteWriter w;
    w.crcOn = true;
    writeObjectHeader(w, h);
    // Fold the same bytes piece by piece: the empty name is a step of its own.
    const Bytes& b = w.bytes;
    std::uint32_t crc = 0xFFFFFFFFu;
    const std::vector<std::size_t> puts = {2, 4, 4, 4, 4, 1, 4, 1, 0, 1, 1, 2, 4};
    std::size_t at = 0;
    for (std::size_t n : puts) {
        crc = crc32Update(crc, b.data() + at, n);
        at += n;
    }
    ASSERT_EQ(at, b.size());
    EXPECT_EQ(w.crc, crc);
}

TEST(ObjectXfer, ParsesVersionHeaderAndKindData) {
    Bytes bytes = Out().u16(40).head(61, 0).u8(0xAB).u8(0xCD).b;
    ObjectXfer x(bytes);
    EXPECT_EQ(x.version, 40);
    EXPECT_EQ(x.headerSize(), 2u + 19u);
    EXPECT_EQ(x.data, (Bytes{0xAB, 0xCD}));
    EXPECT_EQ(x.bytes(), bytes);

    Bytes withDetails = Out().u16(60).head(64, 1).details().handler(1, "f", 0).u32(3).b;
    ObjectXfer y(withDetails);
    EXPECT_TRUE(y.data.empty());
    EXPECT_EQ(y.headerSize(), withDetails.size());
    EXPECT_EQ(y.bytes(), withDetails);

    EXPECT_EQ(errorOf([] { ObjectXfer(Out().u16(39).head(61, 0).b); }),
              "object xfer: unsupported xfer version 39 at offset 2");
    EXPECT_EQ(errorOf([] { ObjectXfer(Out().u16(60).head(66, 0).b); }),
              "object xfer: unsupported object header version 66 at offset 4");
}

TEST(ObjectToc, RoundTripsAndChecksItsBytes) {
    Bytes bytes = Out().u16(7).u16(2).u16(3).u8(4).put("Door").u16(9).u8(0).b;
    ObjectToc toc = readObjectToc(bytes);
    EXPECT_EQ(toc.version, 7);
    ASSERT_EQ(toc.entries.size(), 2u);
    EXPECT_EQ(toc.entries[0].id, 3);
    EXPECT_EQ(toc.entries[0].name, "Door");
    EXPECT_EQ(toc.entries[1].name, "");
    EXPECT_EQ(writeObjectToc(toc), bytes);

    Bytes trailing = bytes;
    trailing.push_back(0);
    EXPECT_EQ(errorOf([&] { readObjectToc(trailing); }), "ObjectTOC: 1 unread trailing bytes at offset 14");
    EXPECT_EQ(errorOf([] { readObjectToc(Out().u16(1).u16(60000).u16(1).b); }),
              "ObjectTOC: unexpected end of data (need 1 bytes, have 0) at offset 6");

    ObjectToc big;
    big.entries.resize(65536);
    EXPECT_EQ(errorOf([&] { writeObjectToc(big); }), "ObjectTOC: too many entries (65536)");
    ObjectToc longName;
    longName.entries.push_back({1, std::string(256, 'z')});
    EXPECT_EQ(errorOf([&] { writeObjectToc(longName); }),
              "string too long for a u8 length: " + std::string(32, 'z') + "...");
}

TEST(ObjectData, FramesRecordsOnEightByteBoundaries) {
    // version, then a record whose typeId ends at 4: 4 padding bytes (kept
    // as read, not zero), size 3, second word, 3 data bytes; then a record
    // starting at 19 whose padding is 3 bytes; then the end.
    Bytes bytes = Out()
                      .u16(1)
                      .u16(5)
                      .u32(0x01020304)
                      .u32(3)
                      .u32(0xCAFE)
                      .u8(1)
                      .u8(2)
                      .u8(3)
                      .u16(6)
                      .u8(0)
                      .u8(0)
                      .u8(0)
                      .u32(0)
                      .u32(0)
                      .u16(0)
                      .b;
    ObjectData d = readObjectData(bytes);
    ASSERT_EQ(d.records.size(), 2u);
    EXPECT_EQ(d.records[0].typeId, 5);
    EXPECT_EQ(d.records[0].padding, (Bytes{4, 3, 2, 1}));
    EXPECT_EQ(d.records[0].size, 3u);
    EXPECT_EQ(d.records[0].secondWord, 0xCAFEu);
    EXPECT_EQ(d.records[0].data, (Bytes{1, 2, 3}));
    EXPECT_EQ(d.records[1].padding.size(), 3u);
    EXPECT_TRUE(d.records[1].data.empty());
    EXPECT_EQ(writeObjectData(d), bytes);

    // Moved to another alignment, a record gets zero padding of the new length.
    d.records.erase(d.records.begin());
    d.records.push_back(readObjectData(bytes).records[0]);
    Bytes moved = writeObjectData(d);
    EXPECT_EQ(
        moved,
        (Out().u16(1).u16(6).u32(0).u32(0).u32(0).u16(5).u32(0).u16(0).u32(3).u32(0xCAFE).u8(1).u8(2).u8(3).u16(0).b));
}

TEST(ObjectData, VersionsAndFailures) {
    EXPECT_EQ(readObjectData(Out().u16(0).u16(0).b).version, 0);
    EXPECT_EQ(errorOf([] { readObjectData(Out().u16(2).u16(0).b); }), "ObjectData: unsupported version 2 at offset 2");
    EXPECT_EQ(errorOf([] { readObjectData(Out().u16(1).u16(0).u8(0).b); }),
              "ObjectData: 1 unread trailing bytes at offset 4");
    EXPECT_EQ(errorOf([] { readObjectData(Out().u16(1).u16(3).u32(0).u32(1000).u32(0).b); }),
              "ObjectData: unexpected end of data (need 1000 bytes, have 0) at offset 16");
    EXPECT_EQ(errorOf([] { readObjectData(Out().u16(1).b); }),
              "ObjectData: unexpected end of data (need 2 bytes, have 0) at offset 2");

    ObjectData d;
    d.version = 9; // the writer writes what it is given
    EXPECT_EQ(writeObjectData(d), (Bytes{9, 0, 0, 0}));
    d.records.push_back({});
    d.records[0].typeId = 0;
    const std::string refused = "ObjectData: record with id 0 or a size that doesn't match its data";
    EXPECT_EQ(errorOf([&] { writeObjectData(d); }), refused);
    d.records[0].typeId = 1;
    d.records[0].size = 1;
    EXPECT_EQ(errorOf([&] { writeObjectData(d); }), refused);
}

TEST(ObjectData, FramingIsNotFoldedIntoTheRunningCrc) {
    ObjectData d;
    ObjectRecord rec;
    rec.typeId = 4;
    rec.size = 2;
    rec.data = {0x10, 0x20};
    d.records.push_back(rec);
    ByteWriter w;
    w.crcOn = true;
    putObjectData(w, d);
    const std::uint8_t version[] = {1, 0}, id[] = {4, 0}, end[] = {0, 0};
    std::uint32_t crc = crc32Update(0xFFFFFFFFu, version, 2);
    crc = crc32Update(crc, id, 2);
    crc = crc32Update(crc, rec.data.data(), 2);
    crc = crc32Update(crc, end, 2);
    EXPECT_EQ(w.crc, crc);
    EXPECT_EQ(w.bytes.size(), 2u + 2 + 4 + 8 + 2 + 2);
}

TEST(ObjectData, MapAccessorsDecodeTheirSections) {
    MapFile m;
    EXPECT_EQ(errorOf([&] { m.objectToc(); }), "map has no ObjectTOC section");
    EXPECT_EQ(errorOf([&] { m.objectData(); }), "map has no ObjectData section");
    m.sections.push_back({"ObjectTOC", Out().u16(1).u16(1).u16(2).u8(1).put("X").b});
    m.sections.push_back({"ObjectData", Out().u16(1).u16(0).b});
    EXPECT_EQ(m.objectToc().entries.at(0).name, "X");
    EXPECT_TRUE(m.objectData().records.empty());
    m.sections[1].data.push_back(1);
    EXPECT_EQ(errorOf([&] { m.objectData(); }), "ObjectData: 1 unread trailing bytes at offset 4");
}

ObjectXfer carrying(int count) {
    ObjectXfer x;
    if (count >= 0) {
        x.header.detailsFlag = 1;
        x.header.details.emplace();
        x.header.details->inventoryCount = static_cast<std::uint8_t>(count);
    }
    return x;
}

TEST(ObjectNesting, CarriedObjectsFollowTheirCarrierDepthFirst) {
    // A carries B and D, B carries C, E stands alone; F has no details, so it
    // carries nothing whatever follows.
    std::vector<ObjectXfer> list = {carrying(2), carrying(1),  carrying(0), carrying(0),
                                    carrying(0), carrying(-1), carrying(0)};
    auto top = nestInventories(list, list.size());
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(top[0], (ObjectNode{0, {ObjectNode{1, {ObjectNode{2, {}}}}, ObjectNode{3, {}}}}));
    EXPECT_EQ(top[1], (ObjectNode{4, {}}));
    EXPECT_EQ(top[2], (ObjectNode{5, {}}));
    EXPECT_EQ(top[3], (ObjectNode{6, {}}));

    // Counting only the first records: the carrier's count then runs past them.
    EXPECT_EQ(errorOf([&] { nestInventories(list, 2); }), "ObjectData: inventory count runs past the last object");
    std::vector<ObjectXfer> lastCarries = {carrying(0), carrying(2), carrying(0)};
    EXPECT_EQ(errorOf([&] { nestInventories(lastCarries, 3); }),
              "ObjectData: inventory count runs past the last object");
}

TEST(ObjectNesting, DeepNestingIsBoundedNotRecursedWithoutLimit) {
    auto chain = [](std::size_t n) {
        std::vector<ObjectXfer> list(n, carrying(1));
        list.back() = carrying(0);
        return list;
    };
    auto ok = chain(maxInventoryDepth + 1);
    auto top = nestInventories(ok, ok.size());
    ASSERT_EQ(top.size(), 1u);
    const ObjectNode* node = &top[0];
    std::size_t depth = 0;
    while (!node->carried.empty()) {
        node = &node->carried[0];
        ++depth;
    }
    EXPECT_EQ(depth, maxInventoryDepth);

    auto crafted = chain(200000);
    EXPECT_EQ(errorOf([&] { nestInventories(crafted, crafted.size()); }), "ObjectData: inventories nested too deeply");
}

} // namespace
} // namespace qor::map

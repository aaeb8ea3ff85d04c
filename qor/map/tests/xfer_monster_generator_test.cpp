#include "qor/map/object_nesting.h"
#include "qor/map/object_xfer.h"
#include "qor/map/xfer_registry.h"

#include "qor/core/byte_writer.h"
#include "qor/map/tests/xfer_test_puts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::map {
namespace {

using xfertest::Bytes;
using xfertest::errorOf;
using xfertest::Puts;
using Generator = xfer::MonsterGenerator;

XferRecord decode(std::uint16_t version, const Bytes& b, std::uint64_t base) {
    return readXfer("MonsterGeneratorXfer", version, b.data(), b.size(), {}, base);
}

// An embedded object that carries the next `carries` records.
ObjectRecord embedded(std::uint16_t typeId, std::uint8_t carries, Bytes kindData = {}) {
    ObjectXfer x;
    x.version = 60;
    x.header.version = 61;
    x.header.extent = typeId;
    x.header.detailsFlag = 1;
    x.header.details.emplace().inventoryCount = carries;
    x.data = std::move(kindData);
    ObjectRecord r;
    r.typeId = typeId;
    r.data = x.bytes();
    r.size = static_cast<std::uint32_t>(r.data.size());
    r.secondWord = 0x5000u + typeId;
    return r;
}

// The fields before the groups of a generator with no rates and four empty
// handlers: 47 bytes.
Puts fixedStart() {
    return Puts().u8(0).u8(1).u8(4).u32(99).handler().handler().handler().handler();
}

// One embedded record at `position` from the start of the generator's
// object bytes: only the type id and the object bytes are CRC steps.
Puts& framed(Puts& p, const ObjectRecord& r, std::uint64_t base) {
    p.u16(r.typeId);
    std::uint64_t at = base + p.b.size();
    p.unfolded(Bytes((8 - at % 8) % 8, 0));
    p.unfolded(Puts::le(r.size, 4)).unfolded(Puts::le(r.secondWord, 4));
    return p.put(r.data);
}

TEST(MonsterGeneratorXfer, EmptyGeneratorAtEachVersion) {
    for (std::uint16_t v : {60, 61, 62, 63}) {
        SCOPED_TRACE(v);
        Puts stored = fixedStart().u8(0);
        if (v >= 62)
            stored.u8(0);
        if (v >= 63)
            stored.u32(2);
        EXPECT_EQ(stored.b.size(), v < 62 ? 48u : v == 62 ? 49u : 53u);
        auto g = std::get<Generator>(decode(v, stored.b, 0));
        EXPECT_EQ(g.mode, v >= 63 ? 2u : 0u);
        ByteWriter w = xfertest::foldingWriter();
        putXfer(w, g, v, {}, 0);
        EXPECT_EQ(w.bytes, stored.b);
        EXPECT_EQ(w.crc, stored.crc());
    }
    // Each rate and limit byte is a put of its own.
    Puts slots = Puts().u8(3).u8(1).u8(2).u8(0).u8(1).u8(4).u32(99).handler().handler().handler().handler().u8(0);
    slots.u8(2).u8(255).u8(3);
    auto g = std::get<Generator>(decode(62, slots.b, 0));
    EXPECT_EQ(g.rates, (std::vector<std::uint8_t>{1, 2, 0}));
    EXPECT_EQ(g.limits, (std::vector<std::uint8_t>{255, 3}));
    ByteWriter w = xfertest::foldingWriter();
    putXfer(w, g, 62, {}, 0);
    EXPECT_EQ(w.crc, slots.crc());
}

TEST(MonsterGeneratorXfer, EmbeddedRecordsAlignToTheGeneratorsObjectBytes) {
    Generator g;
    Generator::Template t;
    t.typeName = "Bat";
    t.record = embedded(3, 0, {7, 7});
    g.alive = 1;
    g.most = 4;
    g.lastSpawn = 99;
    g.groups = {{t}};
    // The type id sits at offset 53 of the kind data, so the padding before
    // the size word depends on where the kind data starts.
    for (std::uint64_t base = 0; base < 8; ++base) {
        SCOPED_TRACE(base);
        Puts expected = fixedStart().u8(1).u8(1).str8("Bat");
        ASSERT_EQ(expected.b.size(), 53u);
        framed(expected, t.record, base);
        EXPECT_EQ((base + expected.b.size() - t.record.data.size() - 8) % 8, 0u); // the size word
        expected.u8(0).u32(0);

        ByteWriter w = xfertest::foldingWriter();
        putXfer(w, g, 63, {}, base);
        EXPECT_EQ(w.bytes, expected.b);
        EXPECT_EQ(w.crc, expected.crc());

        auto read = std::get<Generator>(decode(63, expected.b, base));
        const ObjectRecord& r = read.groups[0][0].record;
        EXPECT_EQ(r.padding.size(), (8 - (base + 55) % 8) % 8);
        EXPECT_EQ(r.secondWord, t.record.secondWord);
        EXPECT_EQ(r.data, t.record.data);
    }

    // Stored padding of the wrong length for the new place is replaced by
    // zeros; of the right length it is kept as stored.
    auto read = std::get<Generator>(decode(63, writeXfer(g, 63, {}, 0), 0));
    read.groups[0][0].record.padding = {0xAA};
    Bytes moved = writeXfer(read, 63, {}, 3);
    EXPECT_EQ(Bytes(moved.begin() + 55, moved.begin() + 61), Bytes(6, 0));
    Bytes kept = writeXfer(read, 63, {}, 0);
    EXPECT_EQ(kept[55], 0xAA);
}

TEST(MonsterGeneratorXfer, TemplateInventoryIsFlattenedDepthFirst) {
    // A monster carrying two items, the first of which holds a third.
    Generator::Template t;
    t.typeName = "Warrior";
    t.record = embedded(1, 2, {1, 2, 3});
    t.inventory = {embedded(2, 1), embedded(3, 0, {9}), embedded(4, 0)};
    Generator g;
    g.groups = {{t}, {t, t}};
    g.rates = {1, 1};
    g.limits = {1};
    for (std::uint64_t base : {0u, 29u}) {
        Bytes stored = writeXfer(g, 62, {}, base);
        auto read = std::get<Generator>(decode(62, stored, base));
        ASSERT_EQ(read.groups.size(), 2u);
        ASSERT_EQ(read.groups[1].size(), 2u);
        const auto& back = read.groups[1][1];
        EXPECT_EQ(back.typeName, "Warrior");
        ASSERT_EQ(back.inventory.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(back.inventory[i].typeId, t.inventory[i].typeId);
            EXPECT_EQ(back.inventory[i].data, t.inventory[i].data);
        }
        EXPECT_EQ(read.limits, g.limits);
        EXPECT_EQ(writeXfer(read, 62, {}, base), stored);
    }
}

TEST(MonsterGeneratorXfer, TemplateHookWritesEveryEmbeddedObjectInOrder) {
    Generator::Template t;
    t.typeName = "Imp";
    t.record = embedded(1, 1);
    t.inventory = {embedded(2, 0)};
    Generator g;
    g.groups = {{t}};
    std::vector<std::uint16_t> seen;
    TemplateHook hook = [&](ByteWriter& w, const ObjectRecord& r) {
        seen.push_back(r.typeId);
        w.putBytes(r.data.data(), r.data.size());
    };
    ByteWriter hooked;
    putXfer(hooked, g, 63, {}, 0, hook);
    EXPECT_EQ(seen, (std::vector<std::uint16_t>{1, 2}));
    EXPECT_EQ(hooked.bytes, writeXfer(g, 63, {}, 0));
}

TEST(MonsterGeneratorXfer, ReadingRefusesWhatTheGameCannotHold) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::string text;
    };
    const Puts handlers = Puts().u8(0).u8(0).u32(0).handler().handler().handler().handler();
    const std::vector<Case> cases = {
        {"four rates", Puts().u8(4).u8(0).u8(0).u8(0).u8(0).b,
         "MonsterGeneratorXfer: MonsterGenerator: more bytes than the game's buffer holds at offset 1"},
        {"four groups", Puts().u8(0).then(handlers).u8(4).b,
         "MonsterGeneratorXfer: MonsterGenerator: more than three template groups at offset 48"},
        {"five templates", Puts().u8(0).then(handlers).u8(1).u8(5).b,
         "MonsterGeneratorXfer: MonsterGenerator: more than four templates in a group at offset 49"},
        {"four limits", Puts().u8(0).then(handlers).u8(0).u8(4).b,
         "MonsterGeneratorXfer: MonsterGenerator: more bytes than the game's buffer holds at offset 49"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { decode(62, c.bytes, 0); }), c.text) << c.what;
}

// A template whose records each carry the next one, `depth` levels deep.
Generator chain(std::size_t depth) {
    Generator::Template t;
    t.typeName = "Nest";
    t.record = embedded(1, depth > 0 ? 1 : 0);
    for (std::size_t i = 1; i <= depth; ++i)
        t.inventory.push_back(embedded(2, i < depth ? 1 : 0));
    Generator g;
    g.groups = {{t}};
    return g;
}

TEST(MonsterGeneratorXfer, NestingOfCarriedObjectsIsBounded) {
    Bytes deepest = writeXfer(chain(maxInventoryDepth), 63, {}, 0);
    EXPECT_EQ(std::get<Generator>(decode(63, deepest, 0)).groups[0][0].inventory.size(), maxInventoryDepth);

    EXPECT_EQ(errorOf([] { writeXfer(chain(maxInventoryDepth + 1), 63, {}, 0); }),
              "MonsterGenerator: template inventory nested too deeply");
    // The same bytes made by hand are refused when read, without recursing.
    Generator tooDeep = chain(maxInventoryDepth + 1);
    Puts crafted = fixedStart().u8(1).u8(1).str8("Nest");
    framed(crafted, tooDeep.groups[0][0].record, 0);
    for (const auto& r : tooDeep.groups[0][0].inventory)
        framed(crafted, r, 0);
    crafted.u8(0).u32(0);
    EXPECT_NE(errorOf([&] { decode(63, crafted.b, 0); }).find("MonsterGenerator: template inventory nested too deeply"),
              std::string::npos);
}

TEST(MonsterGeneratorXfer, WritingRefusesBeforeAnythingIsWritten) {
    Generator::Template t;
    t.typeName = "Bat";
    t.record = embedded(1, 1);
    t.inventory = {embedded(2, 0)};

    struct Case {
        const char* what;
        Generator g;
        std::string text;
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, auto change, const char* text) {
        Generator g;
        g.groups = {{t}};
        change(g);
        cases.push_back({what, g, text});
    };
    add(
        "four rates", [](Generator& g) { g.rates.assign(4, 1); }, "MonsterGenerator: more entries than the game holds");
    add(
        "four limits", [](Generator& g) { g.limits.assign(4, 1); },
        "MonsterGenerator: more entries than the game holds");
    add(
        "four groups", [](Generator& g) { g.groups.resize(4); }, "MonsterGenerator: more entries than the game holds");
    add(
        "five templates", [&](Generator& g) { g.groups[0].assign(5, t); },
        "MonsterGenerator: more than four templates in a group");
    add(
        "data shortened", [](Generator& g) { g.groups[0][0].inventory[0].data.pop_back(); },
        "MonsterGenerator: template size doesn't match its data");
    add(
        "a record too many", [&](Generator& g) { g.groups[0][0].inventory.push_back(embedded(3, 0)); },
        "MonsterGenerator: template inventory doesn't match its inventory counts");
    add(
        "a record too few", [](Generator& g) { g.groups[0][0].inventory.clear(); },
        "MonsterGenerator: template inventory doesn't match its inventory counts");
    add(
        "bad handler", [](Generator& g) { g.onDie.version = 3; }, "script handler the game can't load");
    for (const auto& c : cases) {
        ByteWriter w;
        EXPECT_EQ(errorOf([&] { putXfer(w, c.g, 62, {}, 0); }), c.text) << c.what;
        if (std::string(c.what) != "bad handler") {
            EXPECT_TRUE(w.bytes.empty()) << c.what;
        }
    }
}

} // namespace
} // namespace qor::map

#include "qor/map/script_handler.h"
#include "qor/map/xfer_forms.h"
#include "qor/map/xfer_registry.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/crc32.h"
#include "qor/core/format_error.h"
#include "qor/map/tests/chained_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::map {
namespace {

using testdata::Bytes;
using testdata::errorOf;

// Bytes built by hand, one put per call, as the writer must make them.
struct Out : qor::testing::ChainedBytes<Out> {};

XferRecord decode(std::string_view kind, std::uint16_t version, const Bytes& b) {
    return readXfer(kind, version, b.data(), b.size(), {}, 0);
}

// Writes with the running CRC on and checks bytes and put split together.
void expectWrittenAs(const XferRecord& rec, std::uint16_t version, const Out& expected) {
    ByteWriter w;
    w.crcOn = true;
    putXfer(w, rec, version, {}, 0);
    EXPECT_EQ(w.bytes, expected.b);
    EXPECT_EQ(w.crc, expected.crc());
}

TEST(ScriptHandler, SignedVersionAndNameLimitBothWays) {
    Out stored;
    stored.handler(0xFFFF, std::string(maxScriptHandlerName, 'f'), 3);
    ByteReader r(stored.b, "h");
    ScriptHandler h = readScriptHandler(r);
    EXPECT_EQ(h.version, -1);
    EXPECT_EQ(h.name.size(), 1023u);
    EXPECT_EQ(h.flags, 3u);
    ByteWriter w;
    w.crcOn = true;
    putScriptHandler(w, h);
    EXPECT_EQ(w.bytes, stored.b);
    EXPECT_EQ(w.crc, stored.crc());

    auto readBack = [](const Out& o) {
        ByteReader rr(o.b, "h");
        readScriptHandler(rr);
    };
    EXPECT_EQ(errorOf([&] { readBack(Out().handler(2, "", 0)); }),
              "h: unsupported script handler version 2 at offset 2");
    EXPECT_EQ(errorOf([&] { readBack(Out().handler(1, std::string(1024, 'f'), 0)); }),
              "h: script handler name too long at offset 6");
    EXPECT_EQ(errorOf([&] { readBack(Out().u16(1).u32(5).put("ab")); }),
              "h: unexpected end of data (need 5 bytes, have 2) at offset 6");

    ByteWriter refused;
    EXPECT_EQ(errorOf([&] { putScriptHandler(refused, {2, "", 0}); }), "script handler the game can't load");
    EXPECT_EQ(errorOf([&] {
                  putScriptHandler(refused, {1, std::string(1024, 'f'), 0});
              }),
              "script handler the game can't load");
    EXPECT_TRUE(refused.bytes.empty());

    // An empty name leaves its put out: three steps, not four.
    Out empty;
    empty.handler(1, "", 0);
    ByteWriter e;
    e.crcOn = true;
    putScriptHandler(e, {});
    EXPECT_EQ(e.bytes, empty.b);
    EXPECT_EQ(e.crc, empty.crc());
}

TEST(XferForms, NameListsAndStrings) {
    Out list;
    list.u16(3).str8("SPELL_A").str8("").str8(std::string(255, 'n'));
    ByteReader r(list.b, "l");
    auto names = xfer::readNameList(r);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[2].size(), 255u);
    ByteWriter w;
    w.crcOn = true;
    xfer::putNameList(w, names);
    EXPECT_EQ(w.bytes, list.b);
    EXPECT_EQ(w.crc, list.crc());

    ByteWriter refused;
    EXPECT_EQ(errorOf([&] { xfer::putNameList(refused, std::vector<std::string>(65536)); }),
              "name list: too many entries (65536)");
    EXPECT_TRUE(refused.bytes.empty());
    EXPECT_EQ(errorOf([&] { xfer::putNameList(refused, {std::string(256, 'q')}); }),
              "string too long for a u8 length: " + std::string(32, 'q') + "...");

    Out truncated;
    truncated.u16(2).str8("A");
    ByteReader t(truncated.b, "l");
    EXPECT_EQ(errorOf([&] { xfer::readNameList(t); }), "l: unexpected end of data (need 1 bytes, have 0) at offset 4");
}

TEST(XferRecords, FieldsPresentOnlyFromTheirVersion) {
    struct Case {
        const char* kind;
        std::uint16_t version;
        std::size_t size;
    };
    for (const Case& c : {Case{"ElevatorXfer", 60, 8}, Case{"ElevatorXfer", 61, 9}, Case{"SentryXfer", 60, 8},
                          Case{"SentryXfer", 61, 12}, Case{"ObeliskXfer", 60, 0}, Case{"ObeliskXfer", 61, 5}}) {
        Bytes b(c.size, 0x41);
        XferRecord rec = decode(c.kind, c.version, b);
        EXPECT_EQ(writeXfer(rec, c.version, {}, 0), b) << c.kind << " " << c.version;
    }
    auto elevator = std::get<xfer::Elevator>(decode("ElevatorXfer", 61, {1, 0, 0, 0, 2, 0, 0, 0, 3}));
    EXPECT_EQ(elevator, (xfer::Elevator{1, 2, 3}));
    // Fields the version does not store read as 0 and are not written.
    EXPECT_EQ(std::get<xfer::Obelisk>(decode("ObeliskXfer", 60, {})), xfer::Obelisk{});
    EXPECT_TRUE(writeXfer(xfer::Obelisk{50, 1}, 60, {}, 0).empty());
    EXPECT_EQ(writeXfer(xfer::Sentry{1, 2, 3}, 60, {}, 0).size(), 8u);
    EXPECT_EQ(writeXfer(xfer::Elevator{1, 2, 3}, 60, {}, 0).size(), 8u);
}

TEST(XferRecords, StringFormsAndTheirPuts) {
    // An exit's map name is a string32 (up to the 79 bytes the game holds);
    // an empty one is a zero-length put of its own.
    xfer::Exit exit{std::string(79, 'm'), 1.5f, 2.5f};
    expectWrittenAs(exit, 60, Out().str32(std::string(79, 'm')).f32(1.5f).f32(2.5f));
    expectWrittenAs(xfer::Exit{}, 60, Out().str32("").f32(0).f32(0));
    EXPECT_EQ(std::get<xfer::Exit>(decode("ExitXfer", 60, writeXfer(exit, 60, {}, 0))), exit);

    // Empty modifier names are one put of the byte 0 each.
    xfer::Team team;
    team.modifiers.material = "Material4";
    expectWrittenAs(team, 60, Out().u8(0).str8("Material4").u8(0).u8(0));
    EXPECT_EQ(writeXfer(xfer::Team{}, 60, {}, 0), (Bytes{0, 0, 0, 0}));

    xfer::Mover mover{1, 2, 3, 4, 5, 6, 7.5f, 8.5f};
    expectWrittenAs(mover, 60, Out().u32(1).u32(2).u32(3).u8(4).u32(5).u32(6).f32(7.5f).f32(8.5f));
    expectWrittenAs(xfer::Glyph{192, 1, 2, {"SPELL_X", ""}}, 60,
                    Out().u8(192).f32(1).f32(2).u8(2).str8("SPELL_X").str8(""));
    expectWrittenAs(xfer::Default{}, 60, Out());
    expectWrittenAs(xfer::RawBytes{{1, 2, 3}}, 59, Out().put("\x01\x02\x03"));
    expectWrittenAs(xfer::RawBytes{}, 59, Out().put(""));
}

TEST(XferRecords, GlyphSpellCount) {
    EXPECT_EQ(writeXfer(xfer::Glyph{}, 60, {}, 0).size(), 10u);
    xfer::Glyph full;
    full.spells.assign(255, "S");
    Bytes b = writeXfer(full, 60, {}, 0);
    EXPECT_EQ(std::get<xfer::Glyph>(decode("GlyphXfer", 60, b)), full);
    full.spells.push_back("S");
    ByteWriter w;
    EXPECT_EQ(errorOf([&] { putXfer(w, full, 60, {}, 0); }), "glyph spells: too many entries (256)");
    EXPECT_TRUE(w.bytes.empty());
}

TEST(XferRecords, BookNamesLongerThanTheGamesBuffers) {
    struct Case {
        const char* kind;
        std::size_t most;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"SpellRewardXfer", 127, "spell name too long"},
        {"AbilityRewardXfer", 127, "ability name too long"},
        {"FieldGuideXfer", 63, "creature name too long"},
    };
    for (const auto& c : cases) {
        Bytes fits = Out().str8(std::string(c.most, 'c')).b;
        EXPECT_EQ(writeXfer(decode(c.kind, 60, fits), 60, {}, 0), fits) << c.kind;
        Bytes tooLong = Out().str8(std::string(c.most + 1, 'c')).b;
        EXPECT_EQ(errorOf([&] { decode(c.kind, 60, tooLong); }),
                  std::string(c.kind) + ": " + c.text + " at offset " + std::to_string(c.most + 2));
    }
    // The writer refuses what the reader would refuse.
    EXPECT_EQ(errorOf([] { writeXfer(xfer::FieldGuide{std::string(64, 'c')}, 60, {}, 0); }),
              "FieldGuideXfer: creature name too long");
    EXPECT_EQ(errorOf([] { writeXfer(xfer::SpellReward{std::string(256, 'c')}, 60, {}, 0); }),
              "SpellRewardXfer: spell name too long");
}

} // namespace
} // namespace qor::map

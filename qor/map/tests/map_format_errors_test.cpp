// Errors deep inside a map file name the file, the section and the object they
// are in and where they are counted from the start of the file, while their
// text stays what the failing reader said.

#include "qor/map/map_file.h"
#include "qor/map/map_info.h"
#include "qor/map/object_data.h"
#include "qor/map/object_toc.h"
#include "qor/map/object_xfer.h"
#include "qor/map/wall_map.h"
#include "qor/map/xfer_registry.h"

#include "qor/core/format_error.h"
#include "qor/crypto/cipher.h"
#include "testdata/byte_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace qor::map {
namespace {

using testdata::Bytes;
using testdata::errorOf;
using Kind = FormatContext::Kind;

constexpr std::size_t objectCount = 20;
constexpr std::size_t badObject = 12;

// Twenty gold piles, each header telling its object apart by its extent.
ObjectData goldPiles() {
    ObjectData data;
    for (std::size_t i = 0; i < objectCount; ++i) {
        ObjectXfer x;
        x.version = 60;
        x.header.version = 64;
        x.header.extent = static_cast<std::uint32_t>(1000 + i);
        x.header.x = 10.0f * static_cast<float>(i);
        x.data = writeXfer(xfer::Gold{static_cast<std::uint32_t>(i * 7)}, 60, {}, 0);
        ObjectRecord r;
        r.typeId = 1;
        r.data = x.bytes();
        r.size = static_cast<std::uint32_t>(r.data.size());
        data.records.push_back(std::move(r));
    }
    return data;
}

MapFile mapWith(const Bytes& objectData, const Bytes& mapInfo = Bytes(24, 0)) {
    MapFile m;
    m.sections.push_back({"MapInfo", mapInfo});
    m.sections.push_back({"ObjectTOC", writeObjectToc({1, {{1, "Gold"}}})});
    m.sections.push_back({"ObjectData", objectData});
    return m;
}

// Where the named section's bytes begin in the plain container, found from
// the layout: the name, its NUL, zeros to a multiple of 8, the length word.
std::uint64_t sectionStart(const Bytes& plain, const std::string& name) {
    std::string key = name;
    key.push_back('\0');
    auto at = std::search(plain.begin(), plain.end(), key.begin(), key.end());
    EXPECT_NE(at, plain.end());
    std::uint64_t end = static_cast<std::uint64_t>(at - plain.begin()) + key.size();
    return (end + 7) / 8 * 8 + 8;
}

// Decodes every object of the map as a reader of objects does, naming the
// object in what escapes.
void decodeGold(const MapFile& m) {
    m.readSection("ObjectData", [](std::span<const std::uint8_t> bytes) {
        ObjectData data = readObjectData(bytes);
        for (std::size_t i = 0; i < data.records.size(); ++i) {
            std::optional<ObjectXfer> x;
            try {
                x.emplace(data.records[i].data);
            } catch (FormatError& e) {
                addObjectContext(e, data, i);
                throw;
            }
            try {
                readXfer("GoldXfer", x->version, x->data.data(), x->data.size(), {}, x->headerSize());
            } catch (FormatError& e) {
                addObjectContext(e, data, i, x->headerSize());
                throw;
            }
        }
        return data.records.size();
    });
}

template <class F>
FormatError caught(F f) {
    try {
        f();
    } catch (const FormatError& e) {
        return e;
    }
    ADD_FAILURE() << "no FormatError";
    return FormatError("(no error)");
}

class MapFormatErrors : public ::testing::Test {
protected:
    testdata::TempFolder folder;
    std::filesystem::path save(const Bytes& plain) {
        return folder.write("Deep.map", testdata::encipherFile(kMapKey, plain));
    }
};

TEST_F(MapFormatErrors, CutObjectDeepInAMapNamesFileSectionObjectAndFileOffset) {
    ObjectData data = goldPiles();
    ObjectRecord& bad = data.records[badObject];
    const ObjectXfer whole(bad.data);
    bad.data.resize(bad.data.size() - 2); // the gold amount loses its top half
    bad.size = static_cast<std::uint32_t>(bad.data.size());
    const Bytes plain = mapWith(writeObjectData(data)).bytes();
    const std::filesystem::path path = save(plain);

    // The text is the one the kind's reader gives for those bytes alone.
    const ObjectXfer cut(bad.data);
    const std::string alone =
        errorOf([&] { readXfer("GoldXfer", cut.version, cut.data.data(), cut.data.size(), {}, cut.headerSize()); });
    ASSERT_EQ(alone, "GoldXfer: unexpected end of data (need 4 bytes, have 2) at offset 0");

    const MapFile m = MapFile::load(path, testdata::testKeyTable());
    const FormatError e = caught([&] { decodeGold(m); });
    EXPECT_EQ(std::string(e.what()), alone);
    EXPECT_EQ(e.label(), "GoldXfer");
    ASSERT_EQ(e.context().size(), 3u);
    EXPECT_EQ(e.context()[0], (FormatContext{Kind::file, path.string(), {}, {}}));
    EXPECT_EQ(e.context()[1], (FormatContext{Kind::section, "ObjectData", {}, {}}));
    EXPECT_EQ(e.context()[2], (FormatContext{Kind::record, "object", badObject, {}}));
    ASSERT_NE(e.find(Kind::record), nullptr);
    EXPECT_EQ(e.find(Kind::record)->index, badObject);

    // The offset is that of the cut kind data in the file: the object's own
    // record bytes (its extent tells it from the others) end two bytes on.
    ASSERT_TRUE(e.offset());
    const std::uint64_t at = *e.offset();
    const std::uint64_t recordStart = at - cut.headerSize();
    ASSERT_LE(at + 2, plain.size());
    EXPECT_TRUE(std::equal(bad.data.begin(), bad.data.end(), plain.begin() + static_cast<std::ptrdiff_t>(recordStart)));
    EXPECT_EQ(at, sectionStart(plain, "ObjectData") + objectRecordOffset(data, badObject) + cut.headerSize());

    EXPECT_EQ(describe(e), path.string() + ": section ObjectData: object 12: " + alone + " (offset " +
                               std::to_string(at) + " in " + path.string() + ")");
}

TEST_F(MapFormatErrors, BrokenFramingOfAnObjectNamesItThroughTheAccessor) {
    // Object 12's size word claims more than the section holds.
    ObjectData data = goldPiles();
    Bytes section = writeObjectData(data);
    const std::uint64_t sizeWord = objectRecordOffset(data, badObject) - 8;
    section[sizeWord + 2] = 0x7F;
    const Bytes plain = mapWith(section).bytes();
    const std::filesystem::path path = save(plain);

    const FormatError alone = caught([&] { readObjectData(section); });
    const MapFile m = MapFile::load(path, testdata::testKeyTable());
    const FormatError e = caught([&] { m.objectData(); });
    EXPECT_EQ(std::string(e.what()), alone.what());
    EXPECT_EQ(std::string(e.what()).rfind("ObjectData: unexpected end of data", 0), 0u) << e.what();
    EXPECT_EQ(e.label(), "ObjectData");
    ASSERT_EQ(e.context().size(), 3u);
    EXPECT_EQ(e.context()[0].name, path.string());
    EXPECT_EQ(e.context()[1], (FormatContext{Kind::section, "ObjectData", {}, {}}));
    EXPECT_EQ(e.context()[2], (FormatContext{Kind::record, "object", badObject, {}}));
    ASSERT_TRUE(alone.offset() && e.offset());
    EXPECT_EQ(*alone.offset(), objectRecordOffset(data, badObject)); // where the record's bytes were to start
    EXPECT_EQ(*e.offset(), sectionStart(plain, "ObjectData") + *alone.offset());
}

TEST(ObjectDataView, RecordsInPlaceMatchTheCopiesAndTheirErrors) {
    // Records of every length mod 8 (so every padding), viewed in place and
    // copied: the same records, each view's offset where objectRecordOffset
    // puts it, and errors named and placed alike, past the last record too.
    ObjectData data = goldPiles();
    for (std::size_t i = 0; i < data.records.size(); ++i) {
        data.records[i].data.resize(data.records[i].data.size() + i % 8, static_cast<std::uint8_t>(i));
        data.records[i].size = static_cast<std::uint32_t>(data.records[i].data.size());
        data.records[i].secondWord = static_cast<std::uint32_t>(i * 7);
    }
    const Bytes section = writeObjectData(data);
    const ObjectData copied = readObjectData(section);
    ASSERT_EQ(copied, readObjectData(writeObjectData(copied)));
    const ObjectDataView view = viewObjectData(section);
    ASSERT_EQ(view.records.size(), copied.records.size());
    EXPECT_EQ(view.version, copied.version);
    for (std::size_t i = 0; i <= view.records.size(); ++i) {
        if (i < view.records.size()) {
            const ObjectRecordView& v = view.records[i];
            const ObjectRecord& c = copied.records[i];
            EXPECT_EQ(v.typeId, c.typeId);
            EXPECT_TRUE(std::ranges::equal(v.padding, c.padding)) << i;
            EXPECT_TRUE(std::ranges::equal(v.data, c.data)) << i;
            EXPECT_EQ(v.secondWord, c.secondWord);
            EXPECT_EQ(v.dataOffset, objectRecordOffset(copied, i));
            EXPECT_EQ(v.data.data(), section.data() + v.dataOffset); // in place, not a copy
        }
        FormatError fromView("GoldXfer: test", "GoldXfer", 3);
        FormatError fromCopy = fromView;
        addObjectContext(fromView, view, i, 5);
        addObjectContext(fromCopy, copied, i, 5);
        EXPECT_EQ(fromView.offset(), fromCopy.offset()) << i;
        EXPECT_EQ(fromView.context(), fromCopy.context()) << i;
    }
    // A framing error: the same text, object and offset either way.
    Bytes broken = section;
    broken[objectRecordOffset(copied, badObject) - 8 + 2] = 0x7F;
    const FormatError a = caught([&] { readObjectData(broken); });
    const FormatError b = caught([&] { viewObjectData(broken); });
    EXPECT_EQ(std::string(a.what()), std::string(b.what()));
    EXPECT_EQ(a.offset(), b.offset());
    EXPECT_EQ(a.context(), b.context());
    EXPECT_THROW(viewObjectData(Bytes{2, 0}), FormatError); // a version past the last known
}

TEST_F(MapFormatErrors, SectionHeaderAndMissingSectionErrorsKeepTheirText) {
    const Bytes plain = mapWith(writeObjectData(goldPiles()), Bytes(3, 0)).bytes();
    const std::filesystem::path path = save(plain);
    const MapFile m = MapFile::load(path, testdata::testKeyTable());
    EXPECT_EQ(m.source, path.string());

    // A section's reader: the section and the file, the offset moved by
    // where the section starts.
    const FormatError alone = caught([] { readMapInfo(Bytes(3, 0)); });
    const FormatError info = caught([&] { m.mapInfo(); });
    EXPECT_EQ(std::string(info.what()), alone.what());
    ASSERT_EQ(info.context().size(), 2u);
    EXPECT_EQ(info.context()[1], (FormatContext{Kind::section, "MapInfo", {}, {}}));
    ASSERT_TRUE(alone.offset() && info.offset());
    EXPECT_EQ(*info.offset(), sectionStart(plain, "MapInfo") + *alone.offset());

    // No such section: only the file.
    const FormatError missing = caught([&] { m.wallMap(); });
    EXPECT_STREQ(missing.what(), "map has no WallMap section");
    EXPECT_EQ(missing.context(), (std::vector<FormatContext>{{Kind::file, path.string(), {}, {}}}));
    EXPECT_FALSE(missing.offset());
    EXPECT_EQ(describe(missing), path.string() + ": map has no WallMap section");

    // A map built in memory names no file, but still the section.
    const FormatError inMemory = caught([&] { MapFile(plain.data(), plain.size()).mapInfo(); });
    EXPECT_EQ(inMemory.context(), (std::vector<FormatContext>{{Kind::section, "MapInfo", {}, {}}}));
    EXPECT_EQ(inMemory.offset(), info.offset());
}

TEST_F(MapFormatErrors, ContainerErrorsNameTheFileWithOffsetsAlreadyAbsolute) {
    Bytes plain = mapWith(writeObjectData(goldPiles())).bytes();
    const std::uint64_t end = plain.size();
    plain.resize(end + 8, 0x55); // a block after the end marker
    const std::filesystem::path path = save(plain);
    const FormatError alone = caught([&] { MapFile(plain.data(), plain.size()); });
    const FormatError e = caught([&] { MapFile::load(path, testdata::testKeyTable()); });
    EXPECT_EQ(std::string(e.what()), alone.what());
    EXPECT_EQ(e.label(), "map header");
    EXPECT_EQ(e.context(), (std::vector<FormatContext>{{Kind::file, path.string(), {}, {}}}));
    EXPECT_EQ(e.offset(), alone.offset());
    EXPECT_EQ(e.offset(), end);
    EXPECT_EQ(std::string(e.what()), "map header: data after the end marker at offset " + std::to_string(end));

    const std::filesystem::path odd = folder.write("Odd.map", Bytes(13, 0));
    const FormatError block = caught([&] { MapFile::load(odd, testdata::testKeyTable()); });
    EXPECT_EQ(std::string(block.what()), odd.string() + ": size is not a multiple of the cipher block");
    EXPECT_EQ(block.context(), (std::vector<FormatContext>{{Kind::file, odd.string(), {}, {}}}));
}

TEST_F(MapFormatErrors, AMapOfGigabytesIsRefusedBeforeItIsRead) {
    // Sparse, and whole cipher blocks: only its size is wrong.
    const std::filesystem::path path = folder.write("Huge.map", Bytes{});
    std::filesystem::resize_file(path, std::uint64_t{3} << 30);
    try {
        MapFile::load(path, testdata::testKeyTable());
        FAIL() << "no error";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::error_code(EFBIG, std::generic_category()));
        EXPECT_EQ(std::string(e.what()).rfind("cannot read " + path.string() + " (more than 64 MiB): ", 0), 0u)
            << e.what();
    }
}

} // namespace
} // namespace qor::map

#include "qorcontent/gamefiles/map_usage.h"

#include "qor/map/map_file.h"
#include "qor/map/map_writer.h"
#include "qor/map/object_toc.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <fstream>

#include <string>
#include <vector>

using namespace videotools::content;
namespace fs = std::filesystem;
using qor::testdata::TempFolder;

namespace {

// A map whose object table names these types, as its .map and .qxz files.
qor::map::MapImages mapNaming(const std::vector<std::string>& types, bool withToc = true) {
    qor::map::MapFile map;
    if (withToc) {
        qor::map::ObjectToc toc;
        std::uint16_t id = 1;
        for (const std::string& type : types)
            toc.entries.push_back({id++, type});
        map.sections.push_back({"ObjectTOC", qor::map::writeObjectToc(toc), 0});
    }
    return qor::map::packMapImages(map.bytes(), qor::StockKeys(qor::testdata::testKeyTable()));
}

class MapUsageScan : public ::testing::Test {
protected:
    void SetUp() override { qor::testdata::installTestKeyTable(); }

    fs::path put(const std::string& relative, const qor::map::MapImages& images, bool compressed = false) {
        return folder.write(relative, compressed ? images.qxz : images.map);
    }
    TempFolder folder;
};

TEST_F(MapUsageScan, EmptyList) {
    const MapUsage usage = scanMapUsage({});
    EXPECT_TRUE(usage.maps.empty());
    EXPECT_TRUE(usage.byType.empty());
    EXPECT_EQ(usage.failed, 0u);
}

TEST_F(MapUsageScan, TypesListTheirMapsOnceInOrder) {
    const fs::path a = put("A/A.map", mapNaming({"Goblin", "Barrel", "Goblin", "GOBLIN", "goblin"}));
    const fs::path b = put("B/B.map", mapNaming({"Barrel", "Bear"}));
    const MapUsage usage = scanMapUsage({a, b});
    EXPECT_EQ(usage.maps, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(usage.failed, 0u);
    EXPECT_EQ(usage.byType.size(), 3u);
    EXPECT_EQ(usage.byType.at("goblin"), (std::vector<std::size_t>{0}));
    EXPECT_EQ(usage.byType.at("barrel"), (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(usage.byType.at("bear"), (std::vector<std::size_t>{1}));
    ASSERT_NE(usage.find("GOBLIN"), nullptr);
    EXPECT_EQ(*usage.find("GOBLIN"), (std::vector<std::size_t>{0}));
    EXPECT_EQ(usage.find("Ogre"), nullptr);
}

TEST_F(MapUsageScan, FailedMapsKeepTheirPlace) {
    const qor::map::MapImages good = mapNaming({"Bear"});
    std::vector<std::uint8_t> truncatedQxz(good.qxz.begin(), good.qxz.begin() + 6);
    std::vector<std::uint8_t> oddSize = good.map;
    oddSize.pop_back();
    std::vector<std::uint8_t> garbage(64, 0x5A);
    const std::vector<fs::path> paths = {
        folder / "missing" / "missing.map",
        folder.write("odd/odd.map", oddSize),
        folder.write("garbage/garbage.map", garbage),
        folder.write("cut/cut.qxz", truncatedQxz),
        folder.write("short/short.qxz", std::vector<std::uint8_t>{1, 2}),
        put("notoc/notoc.map", mapNaming({}, false)),
        put("one/Bear.map", good),
        put("two/Bear.qxz", good, true),
    };
    const MapUsage usage = scanMapUsage(paths);
    EXPECT_EQ(usage.maps,
              (std::vector<std::string>{"missing", "odd", "garbage", "cut", "short", "notoc", "Bear", "Bear"}));
    EXPECT_EQ(usage.failed, 5u);
    EXPECT_EQ(usage.byType.size(), 1u);
    EXPECT_EQ(usage.byType.at("bear"), (std::vector<std::size_t>{6, 7}));
}

TEST_F(MapUsageScan, HugeMapFilesCountAsFailedUnread) {
    const fs::path big = folder / "big" / "big.map";
    fs::create_directories(big.parent_path());
    {
        std::ofstream out(big, std::ios::binary);
        out.seekp(static_cast<std::streamoff>(kMaxScannedMapBytes + 8 - 1));
        out.put('\0');
    }
    // A compressed map whose length word asks for more than that.
    qor::map::MapImages images = mapNaming({"Bear"});
    const std::uint32_t huge = static_cast<std::uint32_t>(kMaxScannedMapBytes + 8);
    for (int i = 0; i < 4; ++i)
        images.qxz[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(huge >> (8 * i));
    const fs::path forged = folder.write("forged/forged.qxz", images.qxz);
    const fs::path good = put("good/good.map", mapNaming({"Bear"}));
    const MapUsage usage = scanMapUsage({big, forged, good});
    EXPECT_EQ(usage.failed, 2u);
    EXPECT_EQ(usage.byType.at("bear"), (std::vector<std::size_t>{2}));
}

TEST_F(MapUsageScan, SameStemInTwoFoldersGivesTwoEntries) {
    const qor::map::MapImages images = mapNaming({"Bear"});
    const MapUsage usage = scanMapUsage({put("x/Same.map", images), put("y/Same.map", images), {}});
    EXPECT_EQ(usage.maps, (std::vector<std::string>{"Same", "Same", ""}));
    EXPECT_EQ(usage.failed, 1u);
    EXPECT_EQ(usage.byType.at("bear"), (std::vector<std::size_t>{0, 1}));
}

} // namespace

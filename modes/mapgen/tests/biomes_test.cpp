// The biome table loaded from the built-in data module, and gen.harmingFloor.
#include "modes/mapgen/biomes.h"
#include "modes/mapgen/tests/gen_test_util.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qor::mapgen;

TEST(Biomes, TheTable) {
    const auto all = allBiomes();
    ASSERT_EQ(all.size(), 13u);
    EXPECT_EQ(all.front().name, "Dungeon");
    EXPECT_EQ(all.back().name, "Shop");
    for (const Biome& b : all)
        EXPECT_EQ(b.weight, b.name == "Ice" || b.name == "Lava" ? 1 : 3) << b.name;
    const Biome* ice = findBiome("Ice");
    ASSERT_NE(ice, nullptr);
    EXPECT_EQ(ice->title, "the Frozen Wastes");
    EXPECT_EQ(ice->climate, Climate::Freezing);
    EXPECT_EQ(ice->style, RoomStyle::Natural);
    EXPECT_EQ(findBiome("ice"), ice);
    EXPECT_EQ(findBiome("ICE"), ice);
    EXPECT_EQ(findBiome("Ic"), nullptr);
    EXPECT_EQ(findBiome(""), nullptr);
    EXPECT_EQ(findBiome("Lava")->climate, Climate::Scorching);
    EXPECT_EQ(findBiome("Shop")->style, RoomStyle::Built);
    EXPECT_EQ(findBiome("Forest")->style, RoomStyle::Open);
    EXPECT_EQ(findBiome("Mines")->chests.size(), 4u);
    EXPECT_TRUE(findBiome("Dungeon")->chests.empty());
    EXPECT_TRUE(isHarmingFloor("Lava"));
    EXPECT_FALSE(isHarmingFloor("lava"));
    EXPECT_FALSE(isHarmingFloor(""));
}

// A biome of every field, its climate and the fields left out as asked.
std::string module(const std::string& climate, bool withWallSet) {
    std::string b = "{name = 'A', title = 'the A', " + std::string(withWallSet ? "wallSet = 'W', " : "") +
                    "floor = 'F', patches = {}, path = '', blend = false, edgeMask = 'E', ambient = 1, large = {}, "
                    "medium = {}, small = {}, wall = {}, largeEvery = 1, mediumEvery = 1, smallEvery = 1, "
                    "wallEvery = 1, weight = 3, climate = '" +
                    climate + "', style = 'Built', chests = {'C'}}";
    return "return {biomes = {" + b + ", " + b + "}, harmingFloors = {'H'}}";
}

std::string loadError(const std::string& source) {
    BiomeTable table;
    try {
        loadBiomesFrom(table, source);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "loaded " + std::to_string(table.biomes.size());
}

TEST(Biomes, CheckedData) {
    EXPECT_EQ(loadError(module("Mild", true)), "loaded 2");
    EXPECT_EQ(loadError(module("Hot", true)), "mapgen's biomes: biomes[1].climate is no known name (Hot)");
    EXPECT_EQ(loadError(module("mild", true)), "mapgen's biomes: biomes[1].climate is no known name (mild)");
    EXPECT_EQ(loadError(module("Mild", false)), "biomes[1] has no wallSet");
    EXPECT_EQ(loadError("return {harmingFloors = {}}"), "the data has no biomes");
    EXPECT_EQ(loadError(module("Mild", true).replace(module("Mild", true).find("ambient = 1"), 11, "ambient = -1")),
              "biomes[1].ambient isn't a whole number from 0 to 2^32 - 1");
    EXPECT_EQ(loadError("return 5"), "the data is a number, not a table");
}

TEST(Biomes, HarmingFloorNative) {
    qor::mapgen::testing::runCases({
        {"return tostring(gen.harmingFloor('Lava')) .. tostring(gen.harmingFloor('lava'))", "truefalse"},
        {"gen.harmingFloor({})", "~string expected"},
    });
}

} // namespace

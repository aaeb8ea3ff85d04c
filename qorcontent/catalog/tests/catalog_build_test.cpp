#include "qorcontent/catalog/catalog_build.h"

#include "qor/things/thing_db.h"
#include "qor/video/image_bag.h"
#include "testdata/draw_record_builder.h"

#include <gtest/gtest.h>

using namespace videotools;
using qor::testdata::encodeDrawRecord;
using qor::testdata::imageNamed;
using qor::testdata::imageNumber;

namespace {

std::vector<qor::video::ImageBagEntry> bagOf(std::vector<std::string> names) {
    std::vector<qor::video::ImageBagEntry> entries;
    for (auto& name : names) {
        qor::video::ImageBagEntry e;
        e.name = std::move(name);
        entries.push_back(std::move(e));
    }
    return entries;
}

qor::things::ThingType staticType(std::string name, std::vector<std::string> lines, std::int32_t image) {
    qor::things::ThingType type;
    type.name = std::move(name);
    type.lines = std::move(lines);
    qor::things::DrawData data;
    data.images = {imageNumber(image)};
    type.draw = encodeDrawRecord("StaticDraw", data);
    return type;
}

const Category& category(const Catalog& catalog, std::string_view name) {
    for (const auto& c : catalog.categories)
        if (c.name == name)
            return c;
    throw std::out_of_range(std::string(name));
}

std::vector<std::string> names(const Category& c) {
    std::vector<std::string> out;
    for (const auto& e : c.entries)
        out.push_back(e.name);
    return out;
}

} // namespace

TEST(CatalogBuild, EmptyGameHasSeventeenEmptyCategories) {
    const Catalog catalog = buildCatalog(qor::things::ThingDb{}, {});
    ASSERT_EQ(catalog.categories.size(), 17u);
    EXPECT_EQ(catalog.categories.front().name, "Monsters");
    EXPECT_EQ(catalog.categories[9].name, "Effects & misc");
    EXPECT_EQ(catalog.categories.back().name, "Other bag images");
    for (const auto& c : catalog.categories)
        EXPECT_TRUE(c.entries.empty());
    EXPECT_EQ(catalog.bagImages + catalog.referencedImages + catalog.unresolvedRefs, 0u);
}

TEST(CatalogBuild, ClassTablePicksTheFirstCategory) {
    struct Case {
        std::vector<std::string> lines;
        const char* category;
    };
    const std::vector<Case> cases = {
        {{"CLASS = WEAPON + MONSTER"}, "Monsters"},
        {{"CLASS = PLAYER + MONSTER"}, "Players"},
        {{"CLASS = MONSTERGENERATOR + WEAPON"}, "Generators"},
        {{"CLASS = ARMOR + MISSILE"}, "Armor"},
        {{"CLASS = MISSILE + DOOR"}, "Missiles"},
        {{"CLASS = DOOR + IMMOBILE"}, "Doors"},
        {{"CLASS = FOOD"}, "Items"},
        {{"weight = 3"}, "Items"},
        {{"CLASS = OBSTACLE", "Weight = 1"}, "Items"},
        {{"CLASS = IMMOBILE"}, "Scenery"},
        {{"SUBCLASS = CHEST"}, "Effects & misc"},
    };
    qor::things::ThingDb db;
    for (std::size_t i = 0; i < cases.size(); ++i)
        db.types.push_back(staticType("T" + std::to_string(i), cases[i].lines, static_cast<std::int32_t>(i)));
    // A player's draw kind goes to Players whatever its class.
    qor::things::ThingType player;
    player.name = "P";
    player.lines = {"CLASS = MONSTER"};
    qor::things::DrawData states;
    states.playerStates.resize(55);
    states.playerStates[0] = qor::things::PlayerState{};
    states.playerStates[0]->frameCount = 1;
    states.playerStates[0]->naked = qor::testdata::facingFramesOf(1, 0);
    player.draw = encodeDrawRecord("PlayerDraw", states);
    db.types.push_back(player);
    db.buildIndex();

    const Catalog catalog = buildCatalog(db, bagOf(std::vector<std::string>(20, "a.pcx")));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string name = "T" + std::to_string(i);
        const Category* found = nullptr;
        const auto* entry = findEntry(catalog.categories, name, &found);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(found->name, cases[i].category) << name;
        EXPECT_EQ(entry->typeId, i + 1);
        EXPECT_EQ(entry->detail, "StaticDraw");
        EXPECT_EQ(entry->lines, cases[i].lines);
    }
    const Category* found = nullptr;
    ASSERT_NE(findEntry(catalog.categories, "P", &found), nullptr);
    EXPECT_EQ(found->name, "Players");
}

TEST(CatalogBuild, TypesWithoutFramesOrUndecodableRecordsAreLeftOut) {
    qor::things::ThingDb db;
    qor::things::ThingType broken;
    broken.name = "Broken";
    broken.draw = qor::things::DrawRecord{"MonsterDraw", {1, 2, 3}};
    db.types.push_back(broken);
    qor::things::ThingType none;
    none.name = "NoStates";
    none.draw = encodeDrawRecord("MonsterDraw", {});
    db.types.push_back(none);
    qor::things::ThingType lost;
    lost.name = "Lost";
    qor::things::DrawData m;
    m.monsterStates[8] = qor::things::MonsterState{"", "", qor::testdata::facingAnimationOf("Loop", 0, 1, 500)};
    lost.draw = encodeDrawRecord("MonsterDraw", m);
    lost.lines = {"CLASS = MONSTER"};
    db.types.push_back(lost);
    db.buildIndex();
    const Catalog catalog = buildCatalog(db, bagOf({"a.pcx"}));
    EXPECT_EQ(names(category(catalog, "Monsters")), (std::vector<std::string>{"Lost"}));
    EXPECT_EQ(category(catalog, "Monsters").entries[0].preview, -1);
    EXPECT_EQ(catalog.unresolvedRefs, 8u);
    EXPECT_EQ(category(catalog, "Effects & misc").entries.size(), 0u);
}

TEST(CatalogBuild, TilesWallsIconsAndImages) {
    qor::things::ThingDb db;
    qor::things::FloorRecord floor;
    floor.name = "Empty";
    floor.columns = 2;
    floor.rows = 3;
    floor.frames = 1;
    db.floors.push_back(floor);
    qor::things::WallRecord wall;
    wall.name = "W";
    qor::things::WallVariant variant;
    for (int k = 0; k < 4; ++k)
        variant[static_cast<std::size_t>(k)] = qor::things::WallImage{k, -k, imageNumber(k)};
    variant[3].image = imageNamed("");
    wall.directions[0] = {variant, variant};
    wall.directions[7] = {variant};
    db.walls.push_back(wall);
    qor::things::WallRecord bare;
    bare.name = "Bare";
    db.walls.push_back(bare);
    qor::things::SpellRecord spell;
    spell.name = "S";
    spell.iconEnabled = imageNumber(4); // the index equal to the image count
    db.spells.push_back(spell);
    qor::things::SpellRecord blank;
    blank.name = "Blank";
    db.spells.push_back(blank);
    qor::things::AbilityRecord ability;
    ability.name = "A";
    ability.icons[2] = imageNumber(1);
    db.abilities.push_back(ability);
    qor::things::ImageRecord image;
    image.name = "Img";
    image.animation = qor::testdata::animationOf("Loop", 2, 2, 0);
    db.images.push_back(image);

    const Catalog catalog = buildCatalog(db, bagOf({"a.pcx", "b.pcx", "c.pcx", "d.pcx"}));
    const auto& floors = category(catalog, "Floors");
    ASSERT_EQ(floors.entries.size(), 1u);
    const auto& tiles = floors.entries[0].sequences.at(0);
    EXPECT_EQ(tiles.name, "tiles");
    EXPECT_TRUE(tiles.tracks.at(0).frames.empty());
    EXPECT_EQ(tiles.info,
              (std::vector<std::pair<std::string, std::string>>{{"cols", "2"}, {"rows", "3"}, {"frames", "1"}}));

    const auto& walls = category(catalog, "Walls");
    ASSERT_EQ(names(walls), (std::vector<std::string>{"W"}));
    const auto& dirs = walls.entries[0].sequences;
    ASSERT_EQ(dirs.size(), 2u);
    EXPECT_EQ(dirs[0].name, "dir_00");
    EXPECT_EQ(dirs[1].name, "dir_07");
    EXPECT_EQ(dirs[1].state, 7);
    EXPECT_EQ(dirs[0].trackKind, TrackKind::Variant);
    ASSERT_EQ(dirs[0].tracks.size(), 2u);
    EXPECT_EQ(dirs[0].tracks[1].name, "v1");
    EXPECT_EQ(dirs[0].tracks[0].frames, (std::vector<std::int32_t>{0, 1, 2, -1}));
    EXPECT_EQ(dirs[0].tracks[0].offsets[2], (std::pair<std::int32_t, std::int32_t>{2, -2}));

    const auto& spells = category(catalog, "Spell icons");
    ASSERT_EQ(names(spells), (std::vector<std::string>{"S"}));
    ASSERT_EQ(spells.entries[0].sequences.at(0).tracks.size(), 1u);
    EXPECT_EQ(spells.entries[0].sequences[0].tracks[0].name, "enabled");
    EXPECT_EQ(spells.entries[0].sequences[0].tracks[0].frames, (std::vector<std::int32_t>{-1}));
    EXPECT_EQ(catalog.unresolvedRefs, 1u);

    const auto& abilities = category(catalog, "Ability icons");
    ASSERT_EQ(abilities.entries.size(), 1u);
    EXPECT_EQ(abilities.entries[0].sequences.at(0).tracks.at(0).name, "icon_2");
    EXPECT_EQ(abilities.entries[0].preview, 1);

    const auto& gui = category(catalog, "GUI images (IMAG)");
    ASSERT_EQ(gui.entries.size(), 1u);
    EXPECT_EQ(gui.entries[0].sequences.at(0).kind, "Loop");
    EXPECT_EQ(gui.entries[0].sequences[0].frameDelay, 2);

    EXPECT_EQ(catalog.referencedImages, 3u); // 0, 1, 2
    EXPECT_EQ(names(category(catalog, "Other bag images")), (std::vector<std::string>{"d"}));
}

TEST(CatalogBuild, UnreferencedImagesGroupedByStem) {
    std::vector<std::string> bag = {"fire01.pcx", "1.pcx", "fire02.pcx", "FIRE-3.pcx", "22.pcx", "Zed_ 9.bmp"};
    for (int i = 0; i < 2500; ++i)
        bag.push_back("big" + std::to_string(i) + ".pcx");
    for (int i = 0; i < 1000; ++i)
        bag.push_back("round" + std::to_string(i) + ".pcx");
    const Catalog catalog = buildCatalog(qor::things::ThingDb{}, bagOf(bag));
    const auto& other = category(catalog, "Other bag images");
    EXPECT_EQ(names(other), (std::vector<std::string>{"(numbered)", "big (part 1)", "big (part 2)", "big (part 3)",
                                                      "fire", "round", "Zed"}));
    EXPECT_EQ(other.entries[0].sequences.at(0).tracks.at(0).frames, (std::vector<std::int32_t>{1, 4}));
    EXPECT_EQ(other.entries[4].sequences.at(0).tracks.at(0).frames, (std::vector<std::int32_t>{0, 2, 3}));
    EXPECT_EQ(other.entries[4].preview, 0);
    EXPECT_EQ(other.entries[1].frameCount(), 1000u);
    EXPECT_EQ(other.entries[3].frameCount(), 500u);
    EXPECT_EQ(other.entries[3].preview, 6 + 2000);
    EXPECT_EQ(other.entries[5].frameCount(), 1000u);
    EXPECT_EQ(other.entries[1].source, "BAG");
    EXPECT_EQ(catalog.bagImages, bag.size());
}

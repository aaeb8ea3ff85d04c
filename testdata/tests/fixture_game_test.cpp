// The fixture game folder as the program meets it: its factory settings
// bind every control (Escape to the game menu, a console key), its string
// table holds the screens' keys once each, each class's first solo map is
// there, lit and furnished, and War01a's exit leads to a map of the folder.
#include "testdata/fixture_game.h"
#include "testdata/fight_art.h"
#include "testdata/fixture_texts.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include "qor/audio/audio_bag.h"
#include "qor/config/config.h"
#include "qor/core/ascii_case.h"
#include "qor/map/ambient_data.h"
#include "qor/map/floor_map.h"
#include "qor/map/map_file.h"
#include "qor/map/map_info.h"
#include "qor/map/object_data.h"
#include "qor/map/object_toc.h"
#include "qor/map/object_xfer.h"
#include "qor/map/wall_map.h"
#include "qor/map/waypoints.h"
#include "qor/map/xfer_fixtures.h"
#include "qor/map/xfer_registry.h"
#include "qor/player/identity_sections.h"
#include "qor/player/inventory_section.h"
#include "qor/player/list_sections.h"
#include "qor/player/player_file.h"
#include "qor/player/spell_sets.h"
#include "qor/player/working_save.h"
#include "qor/strings/string_table.h"
#include "qor/strings/text_conversion.h"
#include "qor/tables/game_data.h"
#include "qor/tables/modifier_db.h"
#include "qor/things/draw_data.h"
#include "qor/things/spells.h"
#include "qor/things/thing_db.h"
#include "qor/video/image_bag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace qor::testdata {
namespace {

struct Written {
    TempFolder folder{"qor-fixture"};
    Written() { writeFixtureGame(folder.path()); }
    const std::filesystem::path& path() const { return folder.path(); }
};

// One folder for all the tests: they only read it.
const Written& written() {
    static const Written folder;
    return folder;
}

TEST(FixtureGame, FactorySettingsBindEveryControlOnce) {
    const Written& game = written();
    bool usedDefault = false;
    const auto config = qor::config::loadConfig(game.path(), &usedDefault);
    ASSERT_TRUE(config);
    EXPECT_TRUE(usedDefault);
    for (const auto& control : qor::config::controlNames)
        EXPECT_TRUE(std::any_of(config->bindings.begin(), config->bindings.end(), [&](const auto& b) {
            return std::find(b.controls.begin(), b.controls.end(), control.name) != b.controls.end();
        })) << control.name;
    std::map<std::int32_t, std::string> keys;
    for (const auto& b : config->bindings) {
        ASSERT_EQ(b.keys.size(), 1u);
        EXPECT_TRUE(keys.emplace(b.keys[0], b.controls.at(0)).second) << "a key bound twice: " << b.controls.at(0);
    }
    EXPECT_EQ(keys[qor::config::keyByName("ESC")->code], "ToggleQuitMenu");
    EXPECT_EQ(keys[qor::config::keyByName("F1")->code], "ToggleConsole");
    EXPECT_EQ(config->get("VideoMode"), "1024 768 16");
}

TEST(FixtureGame, StringTableHoldsEachKeyOnceWithAText) {
    const Written& game = written();
    const auto table = qor::strings::StringTable::load(game.path() / "qor.csf");
    std::set<std::string> seen;
    // The one label of several variants, for the Game Texts browser.
    const auto variants = fixtureVariantTexts();
    ASSERT_EQ(variants.size(), 2u);
    const auto variantCount = [&](const std::string& key) -> std::size_t {
        for (const auto& v : variants)
            if (v.key == key)
                return v.variants.size();
        return 1;
    };
    for (const auto& label : table.labels) {
        std::string folded = label.name;
        for (char& c : folded)
            c = static_cast<char>(qor::asciiLower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(seen.insert(folded).second) << "twice: " << label.name;
        ASSERT_EQ(label.strings.size(), variantCount(label.name)) << label.name;
        for (const auto& entry : label.strings)
            EXPECT_FALSE(entry.text.empty()) << label.name;
    }
    EXPECT_EQ(table.labels.size(), fixtureTexts().size() + variants.size());
    const auto* tavern = table.find(variants[0].key);
    ASSERT_TRUE(tavern);
    EXPECT_EQ(tavern->strings[0].extra, "TavernGreet1");
    EXPECT_EQ(tavern->strings[1].extra, "");
    for (const char* key : {"mainmenu.c:caution", "OptsBack.wnd:Back", "GuiMsg.c:SystemMsg", "Shop.wnd:Buy",
                            "InputCfg.wnd:PressKey", "bindevent:ToggleQuitMenu", "keybind:Esc", "pickup.c:GoldPickup"})
        EXPECT_TRUE(table.find(key)) << key;
}

// The type names of a map's objects, with each exit's target.
struct Contents {
    std::multiset<std::string> types;
    std::vector<std::string> exits;
};

Contents contentsOf(const qor::map::MapFile& map, const qor::things::ThingDb& things) {
    Contents c;
    std::map<std::uint16_t, std::string> names;
    for (const auto& e : map.objectToc().entries)
        names[e.id] = e.name;
    for (const auto& r : map.objectData().records) {
        const std::string& name = names.at(r.typeId);
        c.types.insert(name);
        if (name != "Exit")
            continue;
        const qor::map::ObjectXfer x(r.data);
        const auto* type = things.find(name);
        const auto record = qor::map::readXfer("ExitXfer", x.version, x.data.data(), x.data.size(),
                                               {type->classBits(), type->subclassBits()}, x.headerSize());
        c.exits.push_back(std::get<qor::map::xfer::Exit>(record).map);
    }
    return c;
}

TEST(FixtureGame, EachClassHasALitFurnishedFirstMap) {
    const Written& game = written();
    const qor::StockKeys keys(testKeyTable());
    const auto things = qor::things::loadThingDb(game.path() / "thing.bin", keys);
    auto load = [&](const std::string& name) {
        return qor::map::MapFile::load(game.path() / "maps" / name / (name + ".map"), keys);
    };
    for (int cls = 0; cls < 3; ++cls) {
        const std::string name(qor::player::firstMap(cls));
        SCOPED_TRACE(name);
        const qor::map::MapFile map = load(name);
        const auto ambient = map.ambientData();
        EXPECT_GE(std::min({ambient.red, ambient.green, ambient.blue}), 100u);
        const Contents c = contentsOf(map, things);
        for (const char* type : {"PlayerStart", "RedPotion", "BluePotion", "Gold", "Chest", "Keeper", "Wolf"})
            EXPECT_GE(c.types.count(type), 1u) << type;
        int lights = 0;
        for (const auto& type : c.types)
            lights += (things.find(type)->classBits() & (1u << 19)) ? 1 : 0; // LIGHT
        EXPECT_GE(lights, 3);
        // The warrior's leads on; the others' first maps are their last, whose
        // way out leads to no map: it ends the campaign.
        EXPECT_EQ(c.exits, (name == "War01a" ? std::vector<std::string>{"War02a"} : std::vector<std::string>{""}));
    }
    EXPECT_NO_THROW(load("War02a"));
}

// On each class's first map a player takes every potion and the gold with
// a click where he starts: each lies within a pick-up's reach of the start.
TEST(FixtureGame, TheFirstMapsPickupsLieWithinReachOfTheStart) {
    const Written& game = written();
    const qor::StockKeys keys(testKeyTable());
    const auto things = qor::things::loadThingDb(game.path() / "thing.bin", keys);
    constexpr std::uint32_t kPickup = 0x80000000u;
    constexpr float kReach2 = 5624; // the pointer's squared reach
    for (int cls = 0; cls < 3; ++cls) {
        const std::string name(qor::player::firstMap(cls));
        SCOPED_TRACE(name);
        const auto map = qor::map::MapFile::load(game.path() / "maps" / name / (name + ".map"), keys);
        std::map<std::uint16_t, std::string> names;
        for (const auto& e : map.objectToc().entries)
            names[e.id] = e.name;
        std::vector<std::pair<std::string, qor::map::ObjectXfer>> objects;
        for (const auto& r : map.objectData().records)
            objects.emplace_back(names.at(r.typeId), qor::map::ObjectXfer(r.data));
        const auto start =
            std::find_if(objects.begin(), objects.end(), [](const auto& o) { return o.first == "PlayerStart"; });
        ASSERT_NE(start, objects.end());
        // What a chest holds lies where the chest stands, until it drops it.
        const auto inChest = [&](const qor::map::ObjectXfer& o) {
            return std::any_of(objects.begin(), objects.end(), [&](const auto& c) {
                return c.first == "Chest" && c.second.header.x == o.header.x && c.second.header.y == o.header.y;
            });
        };
        int pickups = 0;
        for (const auto& [type, o] : objects) {
            if (!(things.find(type)->classBits() & kPickup) || inChest(o))
                continue;
            ++pickups;
            const float dx = o.header.x - start->second.header.x, dy = o.header.y - start->second.header.y;
            EXPECT_LE(dx * dx + dy * dy, kReach2) << type << " at " << dx << "," << dy << " from the start";
        }
        EXPECT_GE(pickups, 4) << "three potions and the gold";
    }
}

// The hosted quest's stages can be played: each is a quest's map with
// creatures, two points a Blink lands on, and one way on of the quest's
// kind; the ways out of the quest's stages and of the party's CoopB lie
// well off the start, where a player must go to find them.
TEST(FixtureGame, TheQuestsStagesAndTheWaysOutLieWhereTheyArePlayed) {
    const Written& game = written();
    const qor::StockKeys keys(testKeyTable());
    const auto things = qor::things::loadThingDb(game.path() / "thing.bin", keys);
    constexpr std::uint32_t kMonster = 0x2u, kExit = 0x20u, kQuestExit = 0x1u;
    for (const std::string name : {"QuestA", "QuestB", "QuestC", "QuestD", "QuestE", "CoopB"}) {
        SCOPED_TRACE(name);
        const auto map = qor::map::MapFile::load(game.path() / "maps" / name / (name + ".map"), keys);
        std::map<std::uint16_t, std::string> names;
        for (const auto& e : map.objectToc().entries)
            names[e.id] = e.name;
        std::vector<std::pair<std::string, qor::map::ObjectXfer>> objects;
        for (const auto& r : map.objectData().records)
            objects.emplace_back(names.at(r.typeId), qor::map::ObjectXfer(r.data));
        const auto start =
            std::find_if(objects.begin(), objects.end(), [](const auto& o) { return o.first == "PlayerStart"; });
        ASSERT_NE(start, objects.end());
        int creatures = 0, exits = 0, questExits = 0;
        for (const auto& [type, o] : objects) {
            const qor::things::ThingType* t = things.find(type);
            ASSERT_NE(t, nullptr) << type;
            if ((t->classBits() & kMonster) && type != "Keeper")
                ++creatures;
            if (!(t->classBits() & kExit))
                continue;
            ++exits;
            questExits += (t->subclassBits() & kQuestExit) ? 1 : 0;
            const float dx = o.header.x - start->second.header.x, dy = o.header.y - start->second.header.y;
            EXPECT_GE(dx * dx + dy * dy, 150.0f * 150.0f) << type << " at " << dx << "," << dy << " from the start";
        }
        EXPECT_EQ(exits, 1);
        if (name == "CoopB")
            continue;
        EXPECT_TRUE(map.mapInfo().gameTypes & 0x2u) << "a quest's map";
        EXPECT_EQ(questExits, 1);
        EXPECT_GE(creatures, 2);
        EXPECT_GE(map.wayPoints().waypoints.size(), 2u) << "where a Blink lands";
    }
}

// A quest draws a locked door's lock: QuestA has a door that needs the
// gold key near its start, and each padlock lands on the face of the door
// picture it is drawn over (64 left, 79 up, moved by the facing).
TEST(FixtureGame, TheFirstQuestStagesLockedDoorShowsItsPadlockOnItsFace) {
    const Written& game = written();
    const qor::StockKeys keys(testKeyTable());
    const auto things = qor::things::loadThingDb(game.path() / "thing.bin", keys);
    const auto map = qor::map::MapFile::load(game.path() / "maps" / "QuestA" / "QuestA.map", keys);
    std::map<std::uint16_t, std::string> names;
    for (const auto& e : map.objectToc().entries)
        names[e.id] = e.name;
    std::vector<qor::map::xfer::Door> doors;
    for (const auto& r : map.objectData().records) {
        const qor::things::ThingType* t = things.find(names.at(r.typeId));
        ASSERT_NE(t, nullptr);
        if (t->lastField("XFER").value_or("") != "DoorXfer")
            continue;
        const qor::map::ObjectXfer o(r.data);
        const auto record = qor::map::readXfer("DoorXfer", o.version, o.data.data(), o.data.size(),
                                               {t->classBits(), t->subclassBits()}, o.headerSize());
        doors.push_back(std::get<qor::map::xfer::Door>(record));
    }
    ASSERT_EQ(doors.size(), 1u);
    EXPECT_EQ(doors[0].lock, 2u) << "the gold key's lock";
    EXPECT_EQ(doors[0].current, 0u);

    const auto imageOf = [&](std::string_view name) -> std::int32_t {
        for (const auto& image : things.images)
            if (image.name == name && image.image)
                return image.image->index;
        return -1;
    };
    qor::video::ImageBag bag(game.path() / "video.bag", game.path() / "video.idx");
    // The door's picture at facing 0 and 8 spans x -7..7, y -36..4 about
    // the door's point.
    const struct {
        const char* name;
        int dx, dy;
    } locks[] = {{"DoorLockSilverSW", -15, -20},
                 {"DoorLockGoldSW", -15, -20},
                 {"DoorLockSilverSE", 15, -20},
                 {"DoorLockGoldSE", 15, -20}};
    for (const auto& lock : locks) {
        SCOPED_TRACE(lock.name);
        const auto* image = bag.decoded(qor::things::ImageRef{imageOf(lock.name), 0, {}});
        ASSERT_NE(image, nullptr);
        const int left = -64 + lock.dx + image->offsetX, top = -79 + lock.dy + image->offsetY;
        EXPECT_GE(left, -7);
        EXPECT_LE(left + image->width, 7);
        EXPECT_GE(top, -36);
        EXPECT_LE(top + image->height, 4);
    }
}

// An obelisk is remembered by a save only as an obelisk record, each under
// an extent of its own: the first solo map holds one the player sees from
// the start and one he finds only by walking to the room's far end.
TEST(FixtureGame, TheObelisksAreObeliskRecordsOfTheirOwn) {
    const Written& game = written();
    const qor::StockKeys keys(testKeyTable());
    const auto things = qor::things::loadThingDb(game.path() / "thing.bin", keys);
    for (const std::string& name : kFixtureMaps) {
        SCOPED_TRACE(name);
        const auto map = qor::map::MapFile::load(game.path() / "maps" / name / (name + ".map"), keys);
        std::map<std::uint16_t, std::string> names;
        for (const auto& e : map.objectToc().entries)
            names[e.id] = e.name;
        std::set<std::uint32_t> extents;
        std::vector<std::array<float, 2>> obelisks;
        for (const auto& r : map.objectData().records) {
            const qor::things::ThingType* t = things.find(names.at(r.typeId));
            ASSERT_NE(t, nullptr);
            if (t->name != "Obelisk")
                continue;
            EXPECT_EQ(t->lastField("XFER").value_or(""), "ObeliskXfer");
            const qor::map::ObjectXfer o(r.data);
            EXPECT_TRUE(extents.insert(o.header.extent).second) << "extent " << o.header.extent;
            obelisks.push_back({o.header.x, o.header.y});
        }
        if (name != "War01a")
            continue;
        // The start is the room's middle; the window shows some 640 by 400
        // units about it.
        const float start = 23.0f * 64 + 11.5f;
        ASSERT_EQ(obelisks.size(), 2u);
        const auto inView = [&](const std::array<float, 2>& p) {
            return std::abs(p[0] - start) < 400 && std::abs(p[1] - start) < 250;
        };
        EXPECT_EQ(std::count_if(obelisks.begin(), obelisks.end(), inView), 1);
    }
}

TEST(FixtureGame, TheHudAndThePointerHaveTheirImages) {
    const Written& game = written();
    const auto things = qor::things::loadThingDb(game.path() / "thing.bin", qor::StockKeys(testKeyTable()));
    std::set<std::string> named;
    for (const auto& image : things.images)
        named.insert(image.name);
    for (const char* name :
         {"QuickBarBase", "QuickBarWarriorLeft", "QuickBarWarriorRight", "QuickBarSpellSetBase", "HealthManaTubes",
          "WarriorHealthTube", "SpellbookButton", "InventoryBase", "OptionsVolumeSlider", "ShopBase", "CursorSelect",
          "CursorMove", "CursorTarget", "CursorPickup", "CursorPickupFar", "CursorTalk", "CursorCaution"})
        EXPECT_TRUE(named.count(name)) << name;
    // The pointer over a thing too far to take is a picture of its own.
    const auto imageOf = [&](std::string_view name) {
        for (const auto& image : things.images)
            if (image.name == name && image.image)
                return image.image->index;
        return std::int32_t{-1};
    };
    EXPECT_GE(imageOf("CursorPickupFar"), 0);
    EXPECT_NE(imageOf("CursorPickupFar"), imageOf("CursorPickup"));
    // The move pointer: 32 walking frames, then 32 running ones of another picture.
    const auto move = std::find_if(things.images.begin(), things.images.end(),
                                   [](const auto& image) { return image.name == "CursorMove"; });
    ASSERT_NE(move, things.images.end());
    ASSERT_TRUE(move->animation);
    ASSERT_EQ(move->animation->frames.size(), 64u);
    EXPECT_EQ(move->animation->frames[0], move->animation->frames[31]);
    EXPECT_EQ(move->animation->frames[32], move->animation->frames[63]);
    EXPECT_NE(move->animation->frames[31].index, move->animation->frames[32].index);
    const qor::video::ImageBag bag(game.path() / "video.bag", game.path() / "video.idx");
    EXPECT_LT(static_cast<std::size_t>(imageOf("CursorPickupFar")), bag.entries.size());
    // The book's button is drawn at the bar's corner (its offset added) and
    // pressed in the 29 x 30 box there: the picture lies over that box.
    qor::video::ImageBag pictures(game.path() / "video.bag", game.path() / "video.idx");
    for (const char* name : {"SpellbookButton", "SpellbookButtonLit"}) {
        const auto* book = pictures.decoded(qor::things::ImageRef{imageOf(name), 0, {}});
        ASSERT_NE(book, nullptr) << name;
        EXPECT_GE(book->offsetX, 0) << name;
        EXPECT_LE(book->offsetX + book->width, 29 + 1) << name;
        EXPECT_GE(book->offsetY, 0) << name;
        EXPECT_LE(book->offsetY + book->height, 30 + 1) << name;
    }
    // A quest player's extra lives: an ankh of two frames, which the HUD
    // draws 52 left of where its count begins; its offsets bring it on
    // screen beside the count (without them it lay off the left edge).
    const auto lives = std::find_if(things.images.begin(), things.images.end(),
                                    [](const auto& image) { return image.name == "ExtraLives"; });
    ASSERT_NE(lives, things.images.end());
    ASSERT_TRUE(lives->animation);
    ASSERT_EQ(lives->animation->frames.size(), 2u);
    for (const auto& frame : lives->animation->frames) {
        const auto* ankh = pictures.decoded(frame);
        ASSERT_NE(ankh, nullptr);
        EXPECT_GE(ankh->offsetX, 52);
        EXPECT_LE(ankh->offsetX + ankh->width, 52 + 26) << "left of its count";
    }
}

// What a warrior's abilities read: the recharge and running time of each in
// gamedata.bin, their sounds (each a sound of thing.bin with a sample in
// Audio.bag) and the harpoon's missile.
TEST(FixtureGame, TheWarriorsAbilitiesHaveTheirNumbersSoundsAndHarpoon) {
    const Written& game = written();
    const auto things = qor::things::loadThingDb(game.path() / "thing.bin", qor::StockKeys(testKeyTable()));
    installTestKeyTable();
    const qor::things::GameData rules = qor::things::loadGameData(game.path() / "gamedata.bin");
    for (const char* name :
         {"BerserkerChargeDelay", "WarcryDelay", "HarpoonDelay", "TreadLightlyDelay", "EyeOfTheWolfDelay",
          "BerserkerChargeDuration", "WarCryDuration", "HarpoonDuration", "TreadLightlyDuration",
          "EyeOfTheWolfDuration", "BerserkerDamage", "BerserkerStunDuration", "MaxHarpoonFlightDistance",
          "MaxHarpoonDistance", "MinHarpoonDistance", "MaxHarpoonExistence", "HarpoonDamage", "HarpoonForce"})
        EXPECT_GT(rules.numberNoSolo(name, 0), 0.0f) << name;
    EXPECT_LT(rules.numberNoSolo("MinHarpoonDistance", 0), rules.numberNoSolo("MaxHarpoonDistance", 0));
    const qor::audio::AudioBag samples(game.path() / "Audio.bag", game.path() / "Audio.idx", {});
    ASSERT_EQ(things.abilities.size(), 5u);
    for (const auto& ability : things.abilities)
        for (const std::string& sound : ability.abilitySounds) {
            SCOPED_TRACE(ability.name + " " + sound);
            const auto record = std::find_if(things.sounds.begin(), things.sounds.end(),
                                             [&](const auto& s) { return s.name == sound; });
            ASSERT_NE(record, things.sounds.end());
            ASSERT_FALSE(record->samples.empty());
            EXPECT_TRUE(samples.find(record->samples[0]).second) << record->samples[0];
        }
    const auto* harpoon = things.find("HarpoonBolt");
    ASSERT_NE(harpoon, nullptr);
    EXPECT_EQ(harpoon->lastField("UPDATE"), std::optional<std::string_view>("HarpoonUpdate"));
    EXPECT_EQ(harpoon->lastField("COLLIDE"), std::optional<std::string_view>("HarpoonCollide"));
}

// Every rule the three classes' first spells read is in the table: without
// one a spell spends its mana for nothing (a Blink of no delay never moved
// its caster, a Lesser Heal of no amount healed nothing, a summons of no
// length never came). A rule read by power level holds all five levels.
TEST(FixtureGame, TheFirstSpellsRulesAreInTheTable) {
    const Written& game = written();
    installTestKeyTable();
    const qor::things::GameData rules = qor::things::loadGameData(game.path() / "gamedata.bin");
    const struct {
        const char* name;
        std::size_t values;
    } cases[] = {// Blink, Lesser Heal, Force Field, Magic Missile, Fireball.
                 {"TeleportDelay", 5},
                 {"LesserHealAmount", 1},
                 {"ShieldDuration", 5},
                 {"ShieldHealth", 5},
                 {"MagicMissileCount", 5},
                 {"MagicMissileDamage", 1},
                 {"MagicMissileSplashDamage", 1},
                 {"MagicMissileRange", 1},
                 {"MagicMissilePushRange", 1},
                 {"MagicMissileForce", 1},
                 {"FireballSpeedCoeff", 5},
                 // Chain Lightning and Lightning, Invisibility, Death Ray.
                 {"LightningRange", 1},
                 {"LightningDamage", 5},
                 {"LightningSearchTime", 1},
                 {"LightningGlyphDamage", 1},
                 {"EnergyBoltDamage", 5},
                 {"EnergyBoltGlyphDamage", 1},
                 {"InvisibilityEnchantDuration", 1},
                 {"DeathRayOutRadius", 1},
                 {"DeathRayInRadius", 1},
                 {"DeathRayDamage", 1},
                 // The conjurer's summons (by size), pixies, fist, meteor, stun and cloud.
                 {"SummonDuration", 3},
                 {"PixieCount", 5},
                 {"PixieReturnTimeout", 1},
                 {"FistOfVengeanceDamage", 5},
                 {"FistSpeed", 1},
                 {"MeteorDamage", 5},
                 {"MeteorSpeed", 1},
                 {"StunEnchantDuration", 5},
                 {"ToxicCloudLifetime", 1},
                 // Glyphs and the traps' costs.
                 {"MaxTrapCount", 1},
                 {"MaxBomberCount", 1},
                 {"GlyphRange", 1},
                 {"EnergyBoltTrapCost", 1},
                 {"LightningTrapCost", 1},
                 {"ManaBombTrapCost", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float>* values = rules.findNoSolo(c.name);
        ASSERT_NE(values, nullptr);
        ASSERT_GE(values->size(), c.values);
        for (std::size_t i = 0; i < c.values; ++i)
            EXPECT_GT((*values)[i], 0.0f) << "level " << i + 1;
    }
    // A teleport waits at least a frame at every level.
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_GE(rules.numberNoSolo("TeleportDelay", i), 1.0f);
}

// A new character's kit shows on his doll and the bag marks what he wears:
// the doll draws the sword, the long sword, the staff and the shield the
// kits hand out, for either sex, inside its 200 x 200 frame, and the bag's
// slots have their worn and quick-weapon rings of a slot's 50 x 50.
TEST(FixtureGame, TheKitsWeaponsShowOnTheDollAndTheBagRingsThem) {
    const Written& game = written();
    const auto things = qor::things::loadThingDb(game.path() / "thing.bin", qor::StockKeys(testKeyTable()));
    qor::video::ImageBag bag(game.path() / "video.bag", game.path() / "video.idx");
    std::map<std::string, qor::things::ImageRef> named;
    for (const auto& image : things.images)
        if (image.image)
            named.emplace(image.name, *image.image);
    const auto decoded = [&](const std::string& name) -> const qor::video::DecodedImage* {
        const auto found = named.find(name);
        if (found == named.end() || found->second.index < 0)
            return nullptr;
        return bag.decoded(found->second);
    };
    for (const std::string sex : {"Male", "Female"})
        for (const std::string piece : {"Sword", "LongSword", "Staff", "RoundShield"}) {
            const std::string name = sex + piece;
            SCOPED_TRACE(name);
            const qor::video::DecodedImage* image = decoded(name);
            ASSERT_NE(image, nullptr);
            EXPECT_GE(image->offsetX, 0);
            EXPECT_GE(image->offsetY, 0);
            EXPECT_LE(image->offsetX + image->width, 200);
            EXPECT_LE(image->offsetY + image->height, 200);
            int opaque = 0;
            for (std::size_t i = 3; i < image->pixels.size(); i += 4)
                opaque += image->pixels[i] != 0;
            EXPECT_GT(opaque, 100);
        }
    // The weapons in the weapon hand (the doll's left), the shield on the
    // other arm.
    EXPECT_LT(decoded("MaleSword")->offsetX + decoded("MaleSword")->width, 82);
    EXPECT_GE(decoded("MaleRoundShield")->offsetX, 100);
    for (const char* ring : {"InventoryEquipRing", "InventoryQuickItemRing"}) {
        SCOPED_TRACE(ring);
        const qor::video::DecodedImage* image = decoded(ring);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->offsetX, 0);
        EXPECT_EQ(image->offsetY, 0);
        EXPECT_EQ(image->width, 50);
        EXPECT_EQ(image->height, 50);
    }
    EXPECT_NE(named.at("InventoryEquipRing").index, named.at("InventoryQuickItemRing").index);
    // The kit's sword is a sword, as the long sword is.
    const auto* sword = things.find("Sword");
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(sword->lastField("SUBCLASS"), std::optional<std::string_view>("SWORD"));
    EXPECT_EQ(sword->subclassBits(), things.find("Longsword")->subclassBits());
}

// Every class may wear the street clothes a new character is dressed in.
TEST(FixtureGame, EveryClassWearsTheStreetClothes) {
    const Written& game = written();
    installTestKeyTable();
    const qor::things::ModifierDb modifiers = qor::things::loadModifierDb(game.path() / "modifier.bin");
    for (const char* clothes : {"StreetShirt", "StreetPants", "StreetSneakers"}) {
        const qor::things::ItemDef* def = modifiers.armor(clothes);
        ASSERT_NE(def, nullptr) << clothes;
        EXPECT_EQ(def->classesGiven, 1) << clothes;
        EXPECT_EQ(def->classes, 7) << clothes;
    }
}

// A door type without a collide handler is scenery to the host, neither
// sent to clients nor in the way: every door of the fixture has one.
TEST(FixtureGame, EveryDoorIsADoorOfTheWorld) {
    const qor::things::ThingDb db = qor::testdata::fixtureThingDb();
    const std::uint32_t door = qor::things::classBitsFromText("DOOR");
    int doors = 0;
    for (const qor::things::ThingType& type : db.types) {
        if (!(type.classBits() & door))
            continue;
        ++doors;
        EXPECT_EQ(type.field("COLLIDE").value_or(""), "DoorCollide") << type.name;
    }
    EXPECT_GE(doors, 2);
}

// A warrior's book says what each ability does: each ability record's
// description key has its sentence in the strings.
TEST(FixtureGame, EveryAbilityPageSaysWhatItDoes) {
    const Written& game = written();
    const auto things = qor::things::loadThingDb(game.path() / "thing.bin", qor::StockKeys(testKeyTable()));
    const auto strings = qor::strings::StringTable::load(game.path() / "qor.csf");
    ASSERT_EQ(things.abilities.size(), 5u);
    const char* words[5] = {"charge", "cry", "hook", "softly", "dark"};
    for (std::size_t a = 0; a < 5; ++a) {
        const auto& ability = things.abilities[a];
        SCOPED_TRACE(ability.name);
        EXPECT_EQ(ability.description, ability.name + "_DESC");
        const auto text = strings.text(ability.description);
        ASSERT_TRUE(text);
        const std::string sentence = qor::strings::toUtf8(*text);
        EXPECT_NE(sentence.find(words[a]), std::string::npos) << sentence;
    }
}

// The character's doll is drawn from thing.bin's named images: each body
// and piece of clothing names a numbered image of video.bag that decodes
// with material pixels to tint and stays inside the doll's 200 x 200 frame;
// only the bases with hair have pixels of the hair's slot.
TEST(FixtureGame, TheDollsImagesAreNamedAndTinted) {
    const Written& game = written();
    const auto things = qor::things::loadThingDb(game.path() / "thing.bin", qor::StockKeys(testKeyTable()));
    qor::video::ImageBag bag(game.path() / "video.bag", game.path() / "video.idx");
    std::map<std::string, qor::things::ImageRef> named;
    for (const auto& image : things.images)
        if (image.image)
            named.emplace(image.name, *image.image);
    for (const std::string sex : {"Male", "Female"})
        for (const std::string piece : {"Base", "BaldBase", "StreetSneakers", "StreetPants", "StreetShirt"}) {
            const std::string name = sex + piece;
            SCOPED_TRACE(name);
            const auto found = named.find(name);
            ASSERT_NE(found, named.end());
            ASSERT_GE(found->second.index, 0);
            const qor::video::DecodedImage* image = bag.decoded(found->second);
            ASSERT_NE(image, nullptr);
            EXPECT_GE(image->offsetX, 0);
            EXPECT_GE(image->offsetY, 0);
            EXPECT_LE(image->offsetX + image->width, 200);
            EXPECT_LE(image->offsetY + image->height, 200);
            ASSERT_EQ(image->materials.size(), static_cast<std::size_t>(image->width) * image->height);
            EXPECT_GT(std::count_if(image->materials.begin(), image->materials.end(), [](auto m) { return m != 0; }),
                      100);
            const bool hair = std::count(image->materials.begin(), image->materials.end(), 2) > 0;
            if (piece == "Base" || piece == "BaldBase") {
                EXPECT_EQ(hair, piece == "Base");
            }
        }
}

// The inventory's panel is as tall as the inventory slides down (225) and
// lets the doll, drawn before it, show through its 200 x 200 frame whole:
// no part of the doll sticks out under the panel.
TEST(FixtureGame, TheInventoryPanelShowsTheWholeDoll) {
    const Written& game = written();
    const auto things = qor::things::loadThingDb(game.path() / "thing.bin", qor::StockKeys(testKeyTable()));
    qor::video::ImageBag bag(game.path() / "video.bag", game.path() / "video.idx");
    const auto found = std::find_if(things.images.begin(), things.images.end(),
                                    [](const auto& image) { return image.name == "InventoryBase"; });
    ASSERT_NE(found, things.images.end());
    ASSERT_TRUE(found->image);
    const qor::video::DecodedImage* image = bag.decoded(*found->image);
    ASSERT_NE(image, nullptr);
    EXPECT_GE(image->offsetY + image->height, 225);
    auto alpha = [&](int x, int y) {
        const int ix = x - image->offsetX, iy = y - image->offsetY;
        if (ix < 0 || iy < 0 || ix >= image->width || iy >= image->height)
            return 0;
        return static_cast<int>(image->pixels[(static_cast<std::size_t>(iy) * image->width + ix) * 4 + 3]);
    };
    int opaque = 0;
    for (int y = 15; y < 215; ++y)
        for (int x = 11; x < 211; ++x)
            opaque += alpha(x, y) != 0;
    EXPECT_EQ(opaque, 0);
    EXPECT_NE(alpha(5, 220), 0); // the panel itself under the doll
}

// The floor tools' floor and blend set name their own pictures: DirtDark's
// a 46 x 46 tile, BlendEdge's twelve pieces tile edges.
TEST(FixtureGame, TheFloorToolsPiecesNameTheirOwnImages) {
    const Written& game = written();
    const auto things = qor::things::loadThingDb(game.path() / "thing.bin", qor::StockKeys(testKeyTable()));
    qor::video::ImageBag bag(game.path() / "video.bag", game.path() / "video.idx");
    const auto dirt =
        std::find_if(things.floors.begin(), things.floors.end(), [](const auto& f) { return f.name == "DirtDark"; });
    ASSERT_NE(dirt, things.floors.end());
    ASSERT_EQ(dirt->images.size(), 1u);
    const qor::video::DecodedImage* tile = bag.decoded(dirt->images[0]);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->width, 46);
    EXPECT_EQ(tile->height, 46);
    const auto blend =
        std::find_if(things.edges.begin(), things.edges.end(), [](const auto& e) { return e.name == "BlendEdge"; });
    ASSERT_NE(blend, things.edges.end());
    ASSERT_EQ(blend->images.size(), 12u);
    for (const auto& ref : blend->images) {
        const qor::video::DecodedImage* piece = bag.decoded(ref);
        ASSERT_NE(piece, nullptr) << ref.index;
        EXPECT_EQ(piece->type, 1) << ref.index;
    }
}

// The spell bars have what to show: every spell of the wizard's and the
// conjurer's default sets and every ability has a record with an icon and a
// title, and "Wiz.plr" is a wizard whose own bar starts with Fireball and
// Lightning, the two spells he knows.
TEST(FixtureGame, SpellsAbilitiesAndTheWizardsBar) {
    const Written& game = written();
    const qor::StockKeys keys(testKeyTable());
    const auto things = qor::things::loadThingDb(game.path() / "thing.bin", keys);
    for (const int cls : {1, 2})
        for (int variant = 0; variant < qor::player::defaultSpellSetVariants(cls); ++variant) {
            const qor::player::SpellSets sets = qor::player::defaultSpellSets(cls, variant, &things);
            for (const auto& slot : sets.sets[0]) {
                const auto* spell = things.spell(static_cast<std::uint32_t>(slot.id));
                ASSERT_NE(spell, nullptr) << slot.id;
                EXPECT_FALSE(spell->title.empty()) << slot.id;
            }
        }
    ASSERT_EQ(things.abilities.size(), 5u);
    const auto strings = qor::strings::StringTable::load(game.path() / "qor.csf");
    for (const auto& ability : things.abilities)
        EXPECT_TRUE(strings.text(ability.title)) << ability.name;
    EXPECT_TRUE(strings.text("guispell.c:TrapError"));
    EXPECT_TRUE(strings.text("guibook.c:EmptyBook"));

    const auto wiz = qor::player::loadPlayerFile(game.path() / "Wiz.plr", keys);
    const auto* gui = wiz.find(qor::player::guiSection);
    ASSERT_NE(gui, nullptr);
    const auto bars = qor::player::spellSetsFromGui(qor::player::readGui(gui->data.data(), gui->data.size()));
    EXPECT_EQ(bars.sets[0][0].id, static_cast<std::int32_t>(*qor::things::spellId("SPELL_FIREBALL")));
    EXPECT_EQ(bars.sets[0][1].id, static_cast<std::int32_t>(*qor::things::spellId("SPELL_LIGHTNING")));
    const auto* known = wiz.find(qor::player::spellbookSection);
    ASSERT_NE(known, nullptr);
    const auto book = qor::player::readSpellbook(known->data.data(), known->data.size());
    ASSERT_TRUE(book.entries);
    ASSERT_EQ(book.entries->size(), 2u);
    EXPECT_EQ((*book.entries)[0].name, "SPELL_FIREBALL");
}

// The folder's quest characters are made for quests (their kind in both
// Attrib and FileInfo), carry their kit as records the folder's things read
// back, and hold none of the sections a quest refuses.
TEST(FixtureGame, TheQuestCharactersAreMadeForQuestsAndCarryTheirKit) {
    const Written& game = written();
    const qor::StockKeys keys(testKeyTable());
    const auto things = qor::things::loadThingDb(game.path() / "thing.bin", keys);
    for (const auto& [name, cls] : {std::pair{"Quester.plr", 0}, {"QuestWizard.plr", 1}, {"QuestConjurer.plr", 2}}) {
        SCOPED_TRACE(name);
        const auto file = qor::player::loadPlayerFile(game.path() / name, keys);
        const auto* attrib = file.find(qor::player::attribSection);
        ASSERT_NE(attrib, nullptr);
        const auto a = qor::player::readAttrib(attrib->data.data(), attrib->data.size());
        EXPECT_EQ(a.characterKind, qor::player::questCharacter);
        EXPECT_EQ(a.characterClass, cls);
        const auto* info = file.find(qor::player::fileInfoSection);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(qor::player::readFileInfo(info->data.data(), info->data.size()).characterKind & 0xF,
                  qor::player::questCharacter);
        const auto* carried = file.find(qor::player::inventorySection);
        ASSERT_NE(carried, nullptr);
        const auto inventory = qor::player::readInventory(carried->data.data(), carried->data.size(), things);
        ASSERT_TRUE(inventory.body);
        EXPECT_GE(inventory.body->items.size(), 10u);
        EXPECT_FALSE(inventory.body->equipped.empty());
        for (const auto id : {qor::player::statusSection, qor::player::enchantmentSection, qor::player::journalSection})
            EXPECT_EQ(file.find(id), nullptr) << id;
    }
}

// What a Vadov level's gifts stand on, as the folder's thing file has them:
// the champion's marker, the altar and the shrine, and the shrine's sound.
TEST(FixtureGame, TheDelvesGiftsHaveTheirThingsAndSound) {
    const Written& game = written();
    const auto things = qor::things::loadThingDb(game.path() / "thing.bin", qor::StockKeys(testKeyTable()));
    for (const char* name : {"RewardMarker", "BlessingAltar", "HealingShrine"})
        EXPECT_NE(things.find(name), nullptr) << name;
    EXPECT_TRUE(std::any_of(things.sounds.begin(), things.sounds.end(),
                            [](const auto& sound) { return sound.name == "RestoreHealth"; }));
}

// The fighters move as they fight: the player's strikes (a fist's and every
// melee weapon's) reach out toward his facing frame by frame, he flinches
// from a blow and falls; each creature strikes, flinches and falls too.
TEST(FixtureGame, TheFightersStrikeFlinchAndFall) {
    const qor::things::ThingDb db = fixtureThingDb();
    const auto* player = db.find("NewPlayer");
    ASSERT_TRUE(player && player->draw);
    const qor::things::DrawData draw(*player->draw);
    ASSERT_EQ(draw.kind, qor::things::DrawKind::PlayerStates);
    auto state = [&](std::size_t s) -> const qor::things::PlayerState& {
        EXPECT_TRUE(s < draw.playerStates.size() && draw.playerStates[s]) << s;
        static const qor::things::PlayerState none;
        return s < draw.playerStates.size() && draw.playerStates[s] ? *draw.playerStates[s] : none;
    };
    const std::int32_t stand = state(0).naked.value_or(qor::things::FacingFrames{})[0].at(0).index;
    std::vector<DrawnImage> images;
    addFightImages(images);
    // How far the last frame of a strike reaches out to either side of the
    // body's middle, in the image's own pixels from its anchor.
    auto reach = [&](const qor::things::ImageRef& ref) {
        const DrawnImage& image = images.at(static_cast<std::size_t>(ref.index - stand));
        int left = 0, right = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (image.rgba[static_cast<std::size_t>(y * image.width + x) * 4 + 3] != 0) {
                    left = std::min(left, image.offsetX + x);
                    right = std::max(right, image.offsetX + x);
                }
        return std::pair{left, right};
    };
    for (const std::size_t strike : {23u, 24u, 25u, 26u, 27u, 28u, 35u, 37u, 39u}) {
        SCOPED_TRACE(strike);
        const auto& s = state(strike);
        ASSERT_TRUE(s.naked);
        EXPECT_GE(s.frameCount, 3u); // a weapon's blow lands on a middle frame
        // Facing east (slot 4) the arm reaches right of the body; west (slot 3), left.
        EXPECT_GE(reach(s.naked->at(4).back()).second, 20);
        EXPECT_LE(reach(s.naked->at(3).back()).first, -20);
        EXPECT_NE(s.naked->at(4).front().index, s.naked->at(4).back().index);
    }
    for (const std::size_t shown : {1u, 2u, 52u}) // DIE, DEAD, RECOIL
        EXPECT_NE(state(shown).naked.value_or(qor::things::FacingFrames{})[0].at(0).index, stand) << shown;

    for (const char* name : {"Wolf", "Zombie", "GiantLeech", "VileZombie", "Skeleton"}) {
        SCOPED_TRACE(name);
        const auto* type = db.find(name);
        ASSERT_TRUE(type && type->draw);
        const qor::things::DrawData creature(*type->draw);
        ASSERT_EQ(creature.kind, qor::things::DrawKind::MonsterStates);
        for (const std::size_t s : {1u, 8u, 9u, 10u, 11u, 12u}) // ATTACK, IDLE, DIE, DEAD, HURT, MOVE
            EXPECT_TRUE(creature.monsterStates[s]) << s;
        if (creature.monsterStates[1] && creature.monsterStates[8] && creature.monsterStates[11]) {
            const auto idle = creature.monsterStates[8]->animation.facings[4].at(0).index;
            EXPECT_NE(creature.monsterStates[1]->animation.facings[4].back().index, idle);
            EXPECT_NE(creature.monsterStates[11]->animation.facings[4].at(0).index, idle);
        }
    }
}

// Every creature a player can fight falls when it is slain: its dying and
// dead pictures are not the one it stands in, so that one slain no longer
// looks as if it shrugs off every blow.
TEST(FixtureGame, EverySlainCreatureLooksSlain) {
    const qor::things::ThingDb db = fixtureThingDb();
    int creatures = 0;
    for (const qor::things::ThingType& type : db.types) {
        const std::string classes(type.lastField("CLASS").value_or(""));
        if (classes.find("MONSTER + COMPLEX") == std::string::npos || !type.draw)
            continue;
        SCOPED_TRACE(type.name);
        ++creatures;
        const qor::things::DrawData draw(*type.draw);
        ASSERT_EQ(draw.kind, qor::things::DrawKind::MonsterStates);
        ASSERT_TRUE(draw.monsterStates[8] && draw.monsterStates[9] && draw.monsterStates[10]);
        const auto standing = draw.monsterStates[8]->animation.facings[4].at(0).index;
        EXPECT_NE(draw.monsterStates[9]->animation.facings[4].back().index, standing) << "DIE";
        EXPECT_NE(draw.monsterStates[10]->animation.facings[4].at(0).index, standing) << "DEAD";
    }
    EXPECT_GE(creatures, 10);
}

// Expanse, the stock-size map, as stored: every wall on a cell of the
// game's wall grid (x + y even) and on the floor, every crate on the floor,
// the whole floor grass and the map listed under no game type.
TEST(FixtureGame, ExpanseIsAStockSizeMapTheGameCanLoad) {
    const Written& game = written();
    const qor::StockKeys keys(testKeyTable());
    const auto map = qor::map::MapFile::load(game.path() / "maps" / "Expanse" / "Expanse.map", keys);
    const auto things = qor::things::loadThingDb(game.path() / "thing.bin", keys);
    EXPECT_EQ(map.mapInfo().gameTypes, 0u);
    const qor::map::WallMap walls = map.wallMap();
    EXPECT_EQ(walls.walls.size(), 5000u);
    for (const auto& w : walls.walls) {
        EXPECT_EQ((w.x + w.y) % 2, 0) << int{w.x} << "," << int{w.y};
        EXPECT_TRUE(w.x >= 1 && w.x <= 254 && w.y <= 253) << int{w.x} << "," << int{w.y};
    }
    std::size_t tiles = 0;
    for (const auto& pair : map.floorMap().pairs)
        for (const auto& tile : {pair.first, pair.second})
            if (tile) {
                ++tiles;
                EXPECT_EQ(things.floors.at(tile->tile).name, "Grass");
            }
    EXPECT_EQ(tiles, 254u * 254u / 2);
    const Contents c = contentsOf(map, things);
    EXPECT_EQ(c.types.count("Crate"), 5000u);
    EXPECT_EQ(c.types.count("PlayerStart"), 1u);
    EXPECT_EQ(c.types.size(), 5001u);
    for (const auto& r : map.objectData().records) {
        const qor::map::ObjectXfer x(r.data);
        EXPECT_TRUE(x.header.x > 23 && x.header.x < 255 * 23 && x.header.y > 23 && x.header.y < 255 * 23)
            << x.header.x << "," << x.header.y;
    }
}

// The game looks walls up only on the cells whose x + y is even (the line of
// sight scans no other, so a wall elsewhere is never drawn where sight is on,
// though it still stops whoever walks into it): every map of the fixture
// keeps to them.
TEST(FixtureGame, EveryMapsWallsStandWhereTheGameLooksThemUp) {
    const Written& game = written();
    const qor::StockKeys keys(testKeyTable());
    int maps = 0;
    for (const auto& entry : std::filesystem::directory_iterator(game.path() / "maps")) {
        const std::string name = entry.path().filename().string();
        const std::filesystem::path file = entry.path() / (name + ".map");
        if (!std::filesystem::exists(file))
            continue;
        ++maps;
        const auto map = qor::map::MapFile::load(file, keys);
        int odd = 0;
        for (const auto& w : map.wallMap().walls)
            odd += (w.x + w.y) % 2;
        EXPECT_EQ(odd, 0) << name << ": walls on cells the game never looks up";
    }
    EXPECT_GE(maps, 20);
}

// The Wardrobe's tabard is a recoloured thing the first-person view looks at
// from the start: worn like armour, its definition tints its colour class 2
// magenta, its picture is four plain bands above a hem of that class, and it
// lies 60 east of the start, where a yaw of 0 looks.
TEST(FixtureGame, TheWardrobesTabardIsARecolouredThingEastOfTheStart) {
    const Written& game = written();
    const qor::StockKeys keys(testKeyTable());
    installTestKeyTable();
    const auto things = qor::things::loadThingDb(game.path() / "thing.bin", keys);
    const qor::things::ThingType* type = things.find("BandedTabard");
    ASSERT_NE(type, nullptr);
    ASSERT_TRUE(type->draw);
    EXPECT_EQ(type->draw->kindName, "ArmorDraw");
    const qor::things::ModifierDb modifiers = qor::things::loadModifierDb(game.path() / "modifier.bin");
    const qor::things::ItemDef* def = modifiers.armor("BandedTabard");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->colours[0], (qor::things::Rgb{255, 0, 255}));

    const auto image = qor::things::DrawData(*type->draw).firstImage();
    ASSERT_TRUE(image);
    qor::video::ImageBag bag(game.path() / "video.bag", game.path() / "video.idx");
    const qor::video::DecodedImage* picture = bag.decoded(*image);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->materials.size(), static_cast<std::size_t>(picture->width) * picture->height);
    const auto classAt = [&](int x, int y) {
        return picture->materials[static_cast<std::size_t>(y) * picture->width + x];
    };
    EXPECT_EQ(classAt(0, picture->height - 1), 2);
    EXPECT_EQ(classAt(picture->width - 1, 0), 0);

    const auto map = qor::map::MapFile::load(game.path() / "maps" / "Wardrobe" / "Wardrobe.map", keys);
    std::map<std::uint16_t, std::string> names;
    for (const auto& e : map.objectToc().entries)
        names[e.id] = e.name;
    std::optional<qor::map::ObjectXfer> start, tabard;
    for (const auto& r : map.objectData().records) {
        if (names.at(r.typeId) == "PlayerStart")
            start.emplace(r.data);
        if (names.at(r.typeId) == "BandedTabard")
            tabard.emplace(r.data);
    }
    ASSERT_TRUE(start);
    ASSERT_TRUE(tabard);
    EXPECT_FLOAT_EQ(tabard->header.x - start->header.x, 60);
    EXPECT_FLOAT_EQ(tabard->header.y - start->header.y, 0);
}

} // namespace
} // namespace qor::testdata

// The world burns whoever stands on floor number 6: only the lava floor
// may have it, and no lobby's floor.
TEST(FixtureGameFloors, NumberSixIsTheLavaFloor) {
    const qor::things::ThingDb db = qor::testdata::fixtureThingDb();
    ASSERT_GT(db.floors.size(), 6u);
    EXPECT_EQ(db.floors[6].name, "Lava");
    for (std::size_t i = 0; i < db.floors.size(); ++i)
        if (i != 6) {
            EXPECT_NE(db.floors[i].name, "Lava") << i;
        }
}

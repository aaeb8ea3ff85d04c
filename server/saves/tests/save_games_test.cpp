#include "server/saves/save_games.h"
#include "server/saves/map_sections.h"
#include "server/saves/save_location.h"
#include "server/saves/solo_map_entry.h"

#include "server/tests/map_change_fixture.h"
#include "server/world/host_client.h"
#include "server/world/monster_data.h"
#include "server/world/player_record.h"
#include "server/world/script_host.h"

#include "qor/core/files.h"
#include "qor/map/ai_action_table.h"
#include "qor/map/script_data.h"
#include "qor/map/script_object.h"
#include "qor/player/player_file.h"
#include "qor/player/save_folder_operations.h"
#include "testdata/draw_record_builder.h"
#include "testdata/fixture_game.h"
#include "testdata/player_file_builder.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace qor::server {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

qor::things::ThingDb saveThings() {
    qor::testdata::ThingDbBuilder b;
    // Only objects that are drawn are saved.
    auto shown = [](qor::things::ThingType& t) {
        t.draw = qor::testdata::sampleDrawRecord(qor::things::DrawKind::StaticImage, 100);
    };
    shown(b.addTypeOfClass("Chest", "OBSTACLE", {"EXTENT = BOX 20 20"}));
    shown(b.addTypeOfClass("Apple", "FOOD", {"EXTENT = CIRCLE 4"}));
    shown(b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"}));
    shown(b.addTypeOfClass("SaveGameLocation", "OBSTACLE", {"EXTENT = CIRCLE 2"}));
    shown(b.addTypeOfClass("Ghoul", "MONSTER",
                           {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate",
                            "XFER = MonsterXfer"}));
    b.addTypeOfClass("PlayerStart", "IMMOBILE", {"EXTENT = CIRCLE 5"});
    b.addTypeOfClass("TownExit", "EXIT", {"EXTENT = CIRCLE 10", "COLLIDE = ExitCollide", "XFER = ExitXfer"});
    b.addWall("Stone", 1, 20);
    b.addFloor("Plain");
    return b.parsed();
}

class FrontEnd : public HostClient {
public:
    std::vector<std::string> calls;
    ClientSaveResult answer{};
    void beforeSave() override { calls.push_back("beforeSave"); }
    ClientSaveResult saveFrontEnd(const fs::path&, const ClientSaveInfo& info) override {
        calls.push_back("save " + info.mapName);
        return answer;
    }
    bool loadFrontEnd(const fs::path&, std::optional<std::uint8_t>& command) override {
        calls.push_back("load");
        command = 2;
        return true;
    }
    void playMapIntro(bool on) override { calls.push_back(on ? "intro" : "no intro"); }
    void gameLoaded() override { calls.push_back("loaded"); }
};

Bytes fileBytes(const fs::path& p) {
    return qor::readFile(p);
}

struct SaveGameTest : ::testing::Test {
    qor::things::ThingDb things = saveThings();
    test::EntrySeams seams;
    Simulation sim{things, test::entryOptions(&seams, 0x800)};
    qor::testdata::TempFolder root{"qor-saves"};
    StockKeys keys = qor::testdata::testPlayerKeys();

    SaveGameTest() {
        qor::testdata::MapBuilder map;
        // A player entering it keeps his kit (map flag bit 1), as on the
        // maps of a solo game; without it he is dressed anew.
        map.info = qor::map::MapInfo{};
        map.info->gameTypes = 0x2;
        map.addObject("Chest", 7, 400, 400);
        sim.loadMap(map.build(), "Village");
    }
    ServerObject& hero() {
        ServerObject& p = test::addPlayer(sim, 200, 300);
        resetPlayerRecord(*sim.world, p, 1, sim.world->flags, 1);
        p.playerData->slot = 31;
        p.playerData->playerName = u"Jack";
        p.linkId = 1000000009;
        return p;
    }
    bool save(std::string_view name, ServerObject* at = nullptr) {
        return saveGame(sim, SaveTarget{root.path(), {}}, name, at, keys);
    }
    fs::path working(const char* rest) const { return root / "Save" / "WORKING" / rest; }
};

TEST_F(SaveGameTest, AnAutosaveWritesTheWorkingSaveAndCopiesItIntoTheSlot) {
    ServerObject& p = hero();
    test::give(sim, p, "Apple");
    ASSERT_TRUE(save("AUTOSAVE"));
    ASSERT_TRUE(fs::exists(working("Village/Village.map")));
    const Bytes plr = fileBytes(working("Player.plr"));
    EXPECT_EQ(fileBytes(root / "Save" / "AUTOSAVE" / "Player.plr"), plr);
    EXPECT_EQ(fileBytes(root / "Save" / "AUTOSAVE" / "Village" / "Village.map"),
              fileBytes(working("Village/Village.map")));
    // Without a front end the file ends with one enciphered zero block.
    Bytes zero(8, 0);
    qor::player::encipherPlayerBytes(zero, keys);
    ASSERT_GE(plr.size(), 16u);
    EXPECT_EQ(Bytes(plr.end() - 8, plr.end()), zero);
    // The mark is gone again.
    for (auto& [id, o] : sim.world->objects)
        if (atomName(o.typeAtom) == "SaveGameLocation") {
            EXPECT_TRUE(o.deleted);
        }
}

TEST_F(SaveGameTest, ASaveRefusesWhatItCannotWriteAndWritesNothing) {
    EXPECT_FALSE(save("AUTOSAVE")); // no host player
    ServerObject& p = hero();
    EXPECT_FALSE(save(""));
    EXPECT_FALSE(save("../elsewhere"));
    sim.world->mapName = "../../escape";
    EXPECT_FALSE(save("WORKING"));
    sim.world->mapName = "Village";
    p.flags |= object_flag::DEAD;
    EXPECT_FALSE(save("WORKING"));
    EXPECT_FALSE(fs::exists(root / "Save"));
}

TEST_F(SaveGameTest, TheFrontEndWritesItsPartOrTheSaveFails) {
    hero();
    FrontEnd front;
    sim.hostClient = &front;
    front.answer = {false, true};
    EXPECT_FALSE(save("AUTOSAVE"));
    EXPECT_FALSE(fs::exists(root / "Save" / "AUTOSAVE"));
    EXPECT_EQ(front.calls, (std::vector<std::string>{"beforeSave", "save Village"}));
    front.answer = {true, true};
    ASSERT_TRUE(save("WORKING"));
    EXPECT_EQ(fileBytes(working("Player.plr")).size() % 8, 0u);
}

TEST_F(SaveGameTest, ALoadPutsThePlayerBackOnTheSaveLocationWithHisExtentAndItems) {
    ServerObject& p = hero();
    test::give(sim, p, "Apple");
    p.experience = 0;
    ASSERT_TRUE(save("SAVE0003"));
    // Walk away and lose the apple.
    sim.seams().map->placeObject(*sim.world, p, 900, 900, sim.stepDivider.frame);
    sim.world->objectById(p.inventory[0])->flags |= object_flag::DESTROYED;
    p.inventory.clear();
    p.linkId = 5;
    FrontEnd front;
    sim.hostClient = &front;
    ASSERT_TRUE(loadGame(sim, root.path(), "SAVE0003", keys));
    EXPECT_EQ(front.calls, (std::vector<std::string>{"no intro", "load", "loaded"}));
    EXPECT_EQ(p.playerData->creatureCommand, 2);
    ASSERT_EQ(p.inventory.size(), 1u);
    EXPECT_EQ(sim.world->nextMapName, std::optional<std::string>("Village"));
    const fs::path saved = sim.world->restoredName;
    EXPECT_EQ(saved, working("Village/Village.map"));
    EXPECT_EQ(fileBytes(root / "Save" / "SAVE0003" / "Player.plr"), fileBytes(working("Player.plr")));
    // The game host loads the saved map; its entry places the player.
    sim.changeMap(qor::map::MapFile::load(saved, keys), "Village", "");
    ServerObject* back = sim.world->localPlayer();
    ASSERT_TRUE(back);
    finishMapEntry(sim, true, {back->id});
    // The saved map kept no copy of the player or of what he carried.
    std::size_t heroes = 0, apples = 0;
    for (auto& [id, o] : sim.world->objects) {
        heroes += atomName(o.typeAtom) == "Hero";
        apples += atomName(o.typeAtom) == "Apple" && o.holderId == 0 && !o.deleted;
    }
    EXPECT_EQ(heroes, 1u);
    EXPECT_EQ(apples, 0u);
    EXPECT_EQ(back->x, 200.0f);
    EXPECT_EQ(back->y, 300.0f);
    EXPECT_EQ(back->linkId, 1000000009u);
    for (auto& [id, o] : sim.world->objects)
        if (atomName(o.typeAtom) == "SaveGameLocation") {
            EXPECT_TRUE(o.deleted);
            EXPECT_EQ(o.linkId, 0u);
        }
}

TEST_F(SaveGameTest, ASlotWithoutAPlayerFileFailsAndLeavesTheWorkingSaveAndTheWorld) {
    ServerObject& p = hero();
    ASSERT_TRUE(save("WORKING"));
    const Bytes before = fileBytes(working("Player.plr"));
    fs::create_directories(root / "Save" / "SAVE0005" / "Village");
    p.health = 17;
    EXPECT_FALSE(loadGame(sim, root.path(), "SAVE0005", keys));
    EXPECT_EQ(fileBytes(working("Player.plr")), before);
    EXPECT_TRUE(fs::exists(working("Village/Village.map")));
    EXPECT_EQ(p.health, 17);
    EXPECT_FALSE(sim.world->nextMapName);
    EXPECT_FALSE(loadGame(sim, root.path(), "../WORKING", keys));
}

TEST_F(SaveGameTest, ASaveAtAnExitPutsTheMarkAtTheExitsPoint) {
    ServerObject& p = hero();
    ServerObject exit;
    exit.exitPointX = 640;
    exit.exitPointY = 480;
    ServerObject* mark = placeSaveLocation(sim, &exit);
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->x, 640.0f);
    EXPECT_EQ(mark->linkId, p.linkId);
    removeSaveLocation(sim);
    EXPECT_TRUE(mark->deleted);
}

TEST_F(SaveGameTest, FollowersGoToTheMarkWhileStandingAndComeBackInOwnershipOrder) {
    ServerObject& p = hero();
    ServerObject& a = *sim.world->createObject(things, "Chest", 10, 10);
    ServerObject& b = *sim.world->createObject(things, "Chest", 20, 20);
    ServerObject& carried = test::give(sim, p, "Apple");
    sim.world->changeOwner(&p, b);
    sim.world->changeOwner(&p, a);
    sim.world->changeOwner(&p, carried);
    a.flags |= object_flag::ACTIVE;
    b.flags |= object_flag::ACTIVE;
    carried.flags &= ~object_flag::ACTIVE;
    const auto order = followersOf(*sim.world, p);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], &b);
    ServerObject* mark = placeSaveLocation(sim, nullptr);
    ASSERT_TRUE(mark);
    EXPECT_EQ(a.ownerId, mark->id);
    EXPECT_EQ(b.ownerId, mark->id);
    EXPECT_EQ(carried.ownerId, p.id);
    removeSaveLocation(sim);
    EXPECT_EQ(a.ownerId, p.id);
    EXPECT_EQ(b.ownerId, p.id);
    const auto again = followersOf(*sim.world, p);
    EXPECT_EQ(again[1], &b); // handed back in the order they were taken
}

TEST_F(SaveGameTest, TheExtentIndexFindsTheFirstLiveObjectInWalkOrder) {
    ServerObject& p = hero();
    ServerObject& item = test::give(sim, p, "Apple");
    item.linkId = 77;
    ServerObject& ground = *sim.world->createObject(things, "Apple", 5, 5);
    ground.linkId = 77;
    ServerObject& other = *sim.world->createObject(things, "Chest", 5, 5);
    other.linkId = 78;
    other.flags |= object_flag::DESTROYED;
    const ExtentIndex index(*sim.world);
    EXPECT_EQ(index.find(77), p.id < ground.id ? &item : &ground);
    EXPECT_EQ(index.find(78), nullptr);
    EXPECT_EQ(index.find(1000000009), &p);
}

} // namespace
} // namespace qor::server

namespace qor::server {
namespace {

TEST_F(SaveGameTest, AMapEntryFromASavedCopyTurnsACreaturesSavedReferencesIntoIds) {
    ServerObject& p = hero();
    ServerObject& target = *sim.world->createObject(things, "Chest", 50, 50);
    target.scriptId = 4242;
    ServerObject& loaded = *sim.world->createObject(things, "Chest", 60, 60);
    loaded.classes |= object_class::MONSTER;
    MonsterData& m = loaded.monsterData.make();
    m.seenCount = 2;
    PendingLinks links;
    links.seen = {4242, 999};
    links.enemy = 4242;
    links.chosenFoe = 7777; // names no live object
    m.pendingLinks = links;
    ServerObject& cameAlong = *sim.world->createObject(things, "Chest", 70, 70);
    cameAlong.classes |= object_class::MONSTER;
    MonsterData& c = cameAlong.monsterData.make();
    c.seenCount = 1;
    c.seen[0] = target.id;
    c.enemy = target.id;
    finishMapEntry(sim, true, {p.id, cameAlong.id});
    EXPECT_EQ(m.seen[0], target.id);
    EXPECT_EQ(m.seen[1], 0u);
    EXPECT_EQ(m.seenCount, 0); // the first reference that names nothing ends the list
    EXPECT_EQ(m.enemy, target.id);
    EXPECT_EQ(m.chosenFoe, 0u);
    EXPECT_FALSE(m.pendingLinks);
    EXPECT_EQ(c.seenCount, 0);
    EXPECT_EQ(c.enemy, 0u);
}

} // namespace
} // namespace qor::server

namespace qor::server {
namespace {

TEST_F(SaveGameTest, AfterAnExitTheSavedCopiesOfMigrantsLeaveAndWhatCameAlongStays) {
    ServerObject& p = hero();
    auto migrant = [&] {
        ServerObject& o = *sim.world->createObject(things, "Chest", 60, 60);
        o.classes |= object_class::MONSTER;
        o.subclasses |= monster_subclass::MIGRATE;
        return &o;
    };
    ServerObject* copy = migrant();
    ServerObject* along = migrant();
    sim.world->pendingEventHasArg = 0;
    finishMapEntry(sim, true, {p.id, along->id});
    EXPECT_FALSE(copy->deleted); // no exit: nothing goes
    sim.world->pendingEventHasArg = 1;
    finishMapEntry(sim, true, {p.id, along->id});
    EXPECT_TRUE(copy->deleted);
    EXPECT_FALSE(along->deleted);
}

} // namespace
} // namespace qor::server

namespace qor::server {
namespace {

// A follower made while the game ran is saved under the extent it took from
// the world's counter; the save location holds it for the player, and the
// load gives it back to him once he has taken the location's extent. What
// he carried crosses the map change with him.
TEST_F(SaveGameTest, ALoadGivesThePlayerBackTheFollowersTheSaveLocationHeld) {
    ServerObject& p = hero();
    ServerObject& apple = test::give(sim, p, "Apple");
    ServerObject& pet = *sim.world->createObject(things, "Chest", 250, 300);
    pet.flags |= object_flag::ACTIVE;
    sim.world->changeOwner(&p, pet);
    const std::uint32_t petExtent = pet.linkId, appleExtent = apple.linkId;
    EXPECT_GE(petExtent, 1000000000u);
    EXPECT_EQ(petExtent, pet.scriptId);
    EXPECT_NE(appleExtent, petExtent);
    ASSERT_TRUE(save("SAVE0001"));
    EXPECT_EQ(pet.ownerId, p.id); // handed back once the save is written
    sim.world->clearOwner(pet);
    FrontEnd front;
    sim.hostClient = &front;
    ASSERT_TRUE(loadGame(sim, root.path(), "SAVE0001", keys));
    sim.changeMap(qor::map::MapFile::load(sim.world->restoredName, keys), "Village", "");
    ServerObject* back = sim.world->localPlayer();
    ASSERT_TRUE(back);
    ASSERT_EQ(back->inventory.size(), 1u);
    const ServerObject* carried = sim.world->objectById(back->inventory[0]);
    ASSERT_TRUE(carried);
    EXPECT_FALSE(carried->deleted);
    EXPECT_EQ(carried->linkId, appleExtent);
    EXPECT_EQ(carried->holderId, back->id);
    EXPECT_FALSE(sim.world->ownerLinks.empty());
    finishMapEntry(sim, true, {back->id, back->inventory[0]});
    const ServerObject* follower = nullptr;
    for (auto& [id, o] : sim.world->objects)
        if (!o.deleted && o.linkId == petExtent)
            follower = &o;
    ASSERT_TRUE(follower);
    EXPECT_EQ(follower->x, 250.0f);
    EXPECT_EQ(follower->ownerId, back->id);
    EXPECT_EQ(back->linkId, 1000000009u);
    EXPECT_TRUE(sim.world->ownerLinks.empty());
    EXPECT_FALSE(carried->deleted);
    EXPECT_EQ(back->inventory.size(), 1u);
}

} // namespace
} // namespace qor::server

namespace qor::server {
namespace {

// A script whose state is fixed bytes, stamped with the frame it was asked at.
class StatefulScript : public ScriptHost {
public:
    std::uint32_t askedAt = 0;
    void setFrame(std::uint32_t) override {}
    void resetBudget() override {}
    void runTimers(std::uint32_t) override {}
    void forgetObject(std::uint32_t) override {}
    qor::map::ScriptData saveState(std::uint32_t frame) const override {
        const_cast<StatefulScript*>(this)->askedAt = frame;
        return {1, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
    }
};

TEST_F(SaveGameTest, TheSavedMapCarriesTheRunningScriptsStateOrTheEmptyRecord) {
    hero();
    const qor::map::MapFile plain = buildSavedMap(sim);
    ASSERT_TRUE(plain.section("ScriptData"));
    EXPECT_EQ(qor::map::readScriptData(plain.section("ScriptData")->data), qor::map::ScriptData{});
    StatefulScript script;
    ScriptHost* const before = sim.world->mapScript;
    sim.world->mapScript = &script;
    const qor::map::MapFile saved = buildSavedMap(sim);
    sim.world->mapScript = before;
    ASSERT_TRUE(saved.section("ScriptData"));
    EXPECT_EQ(qor::map::readScriptData(saved.section("ScriptData")->data),
              (qor::map::ScriptData{1, 1, {1, 2, 3, 4, 5, 6, 7, 8}}));
    EXPECT_EQ(script.askedAt, sim.stepDivider.frame);
}

} // namespace
} // namespace qor::server

namespace qor::server {
namespace {

std::int32_t actionCode(std::string_view name) {
    return static_cast<std::int32_t>(*qor::map::xfer::findAiAction(name));
}

TEST_F(SaveGameTest, AMapEntryRemapsActionStacksAndOpenListsAndClearsItsMarks) {
    ServerObject& p = hero();
    ServerObject& target = *sim.world->createObject(things, "Chest", 50, 50);
    target.scriptId = 4242;
    sim.world->waypoints.clear();
    for (std::uint32_t id : {11u, 12u, 13u, 13u}) {
        Waypoint wp;
        wp.id = id;
        sim.world->waypoints.push_back(wp);
    }
    auto creature = [&](std::int32_t top) -> MonsterData& {
        ServerObject& o = *sim.world->createObject(things, "Chest", 60, 60);
        o.classes |= object_class::MONSTER;
        MonsterData& m = o.monsterData.make();
        m.top = top;
        m.stack[0].kind = actionCode("ACTION_ESCORT"); // a point, then an object
        m.stack[0].setPointA(1.5f, 2.5f);
        m.stack[1].kind = actionCode("ACTION_ROAM"); // a waypoint, then route bits
        m.stack[1].b[0] = 0x21;
        m.stack[2].kind = actionCode("ACTION_FACE_OBJECT"); // above the top
        PendingLinks links;
        links.stack[0] = {0, 4242};
        links.stack[1] = {13, 0};
        links.stack[2] = {4242, 0};
        links.second = {4242, 999, 4242};
        m.pendingLinks = links;
        return m;
    };
    MonsterData& m = creature(1);
    MonsterData& empty = creature(-1);
    MonsterData& keptCopy = creature(1);
    const std::uint32_t keptId = std::prev(sim.world->objects.end())->first;
    ServerObject& along = *sim.world->createObject(things, "Chest", 70, 70);
    along.classes |= object_class::MONSTER;
    MonsterData& c = along.monsterData.make();
    c.openReferences = {target.id, 0, target.id};
    World& w = *sim.world;
    w.restoring = w.restoreMarked = w.pendingEventHasArg = 1;
    finishMapEntry(sim, true, {p.id, along.id, keptId});
    EXPECT_EQ(m.stack[0].wordB(), target.id);
    EXPECT_EQ(keptCopy.stack[0].wordB(), 0u); // in the keep list: its stack is left alone
    EXPECT_FALSE(keptCopy.pendingLinks);
    float px = 0; // the point stays
    std::memcpy(&px, m.stack[0].a.data(), 4);
    EXPECT_EQ(px, 1.5f);
    EXPECT_EQ(m.stack[1].wordA(), 3u); // the first waypoint of id 13, from 1
    EXPECT_EQ(m.stack[1].b[0], 0x21);
    EXPECT_EQ(m.stack[2].wordA(), 0u);
    EXPECT_EQ(empty.stack[0].wordB(), 0u); // an empty stack is not walked
    EXPECT_EQ(m.openReferences, std::vector<std::uint32_t>{target.id});
    EXPECT_TRUE(c.openReferences.empty()); // what came along drops every reference
    EXPECT_EQ(w.restoring, 0);
    EXPECT_EQ(w.pendingEventHasArg, 0);
    EXPECT_EQ(w.restoreMarked, 1);
}

TEST_F(SaveGameTest, WithoutTheHostPlayerTheEntryWaitsWithItsMarks) {
    World& w = *sim.world;
    w.restoring = w.pendingEventHasArg = 1;
    finishMapEntry(sim, true, {});
    EXPECT_EQ(w.restoring, 1);
    EXPECT_EQ(w.pendingEventHasArg, 1);
}

TEST_F(SaveGameTest, AMapWithoutAScriptIsSavedWithTheCodeLoadedSince) {
    hero();
    sim.scriptBytes = {9, 8, 7};
    const qor::map::MapFile saved = buildSavedMap(sim);
    ASSERT_TRUE(saved.section("ScriptObject"));
    EXPECT_EQ(qor::map::readScriptObject(saved.section("ScriptObject")->data).bytes, (Bytes{9, 8, 7}));
    // A map that brought its own script keeps it.
    qor::testdata::MapBuilder map;
    map.script = Bytes{1, 2, 3, 4};
    sim.loadMap(map.build(), "Village");
    hero();
    sim.scriptBytes = {9, 8, 7};
    const qor::map::MapFile own = buildSavedMap(sim);
    EXPECT_EQ(
        qor::map::readScriptObject(own.section("ScriptObject")->data).bytes,
        qor::map::readScriptObject(saveMapSections(*sim.world, things, sim.map).section("ScriptObject")->data).bytes);
}

} // namespace
} // namespace qor::server

namespace qor::server {
namespace {

// The world's solo-save calls as the game host answers them.
struct HostSaveSeams : test::EntrySeams {
    void settleLocalPlayerObjects(Simulation& s, bool restoring, const std::vector<std::uint32_t>& ids) override {
        test::EntrySeams::settleLocalPlayerObjects(s, restoring, ids);
        finishMapEntry(s, restoring, ids);
    }
    std::optional<fs::path> saveWorkingCopy(const fs::path& folder, std::string_view mapName) override {
        return qor::player::workingMapPath(folder, mapName);
    }
};

qor::testdata::MapBuilder mapWithExitTo(std::string target) {
    qor::testdata::MapBuilder b;
    b.info = qor::map::MapInfo{};
    b.info->gameTypes = 0x2;
    auto& exit = b.addObject("TownExit", 6, 900, 900);
    exit.version = 60;
    exit.data = test::exitData(exit, std::move(target), 120, 130);
    return b;
}

TEST(WalkingBack, AMapWalkedBackIntoResumesItsSavedScriptAndTheNextStartsAfresh) {
    const qor::things::ThingDb things = saveThings();
    HostSaveSeams seams;
    Simulation sim{things, test::entryOptions(&seams, world_flag::Solo)};
    qor::testdata::TempFolder root{"qor-walk"};
    const StockKeys keys = qor::testdata::testPlayerKeys();
    sim.savePath = root.path();
    sim.saveHook = [&](const std::string& name, ServerObject* exit) {
        return saveGame(sim, SaveTarget{root.path(), {}}, name, exit, keys);
    };
    sim.loadMap(mapWithExitTo("Farm.map").build(), "Village");
    ServerObject& p = test::addPlayer(sim, 200, 300);
    resetPlayerRecord(*sim.world, p, 1, sim.world->flags, 1);
    p.playerData->slot = 31;
    p.playerData->playerName = u"Jack";
    // Leaves through an exit: the save writes the map it leaves.
    auto leave = [&] {
        World& w = *sim.world;
        ServerObject* exit = nullptr;
        for (auto& [id, o] : w.objects)
            if (atomName(o.typeAtom) == "TownExit" && !o.deleted)
                exit = &o;
        ASSERT_TRUE(exit);
        w.saveName = "WORKING";
        w.setPendingEvent(1, exit->id, 0, sim.stepDivider.frame);
        w.pauseUntil = 0;
        w.flags &= ~world_flag::Paused;
        sim.clockRunning = 1;
        sim.step();
        ASSERT_EQ(w.pendingEvent.kind, 0);
        ASSERT_TRUE(w.nextMapName);
    };
    leave();
    EXPECT_TRUE(fs::exists(root / "Save" / "WORKING" / "Village" / "Village.map"));
    EXPECT_EQ(sim.world->restoring, 0); // the farm has no working copy yet
    sim.changeMap(mapWithExitTo("Village.map").build(), "Farm", "");
    EXPECT_EQ(seams.count("initialise"), 2u);
    leave();
    ASSERT_EQ(sim.world->restoring, 1);
    const std::size_t restoresBefore = std::count_if(seams.log.begin(), seams.log.end(),
                                                     [](const std::string& l) { return l.rfind("restore ", 0) == 0; });
    sim.changeMap(qor::map::MapFile::load(sim.world->restoredName, keys), "Village", "");
    auto restores = [&] {
        return std::count_if(seams.log.begin(), seams.log.end(),
                             [](const std::string& l) { return l.rfind("restore ", 0) == 0; });
    };
    EXPECT_EQ(restores(), restoresBefore + 1); // the saved script state, not a fresh start
    EXPECT_EQ(seams.count("initialise"), 2u);
    EXPECT_EQ(sim.world->restoring, 0); // the entry has cleared the mark
    // The next map is entered fresh.
    sim.changeMap(mapWithExitTo("Farm.map").build(), "Meadow", "");
    EXPECT_EQ(restores(), restoresBefore + 1);
    EXPECT_EQ(seams.count("initialise"), 3u);
}

} // namespace
} // namespace qor::server

namespace qor::server {
namespace {

// What a creature keeps track of crosses a save and a load as script ids
// and comes back as the ids of the live objects.
TEST_F(SaveGameTest, ACreaturesActionAndOpenReferencesSurviveASaveAndALoad) {
    ServerObject& p = hero();
    ServerObject& chest = *sim.world->createObject(things, "Chest", 300, 300);
    ServerObject& ghoul = *sim.world->createObject(things, "Ghoul", 320, 300);
    ASSERT_TRUE(ghoul.monsterData);
    chest.flags |= object_flag::ACTIVE;
    ghoul.flags |= object_flag::ACTIVE;
    MonsterData& m = *ghoul.monsterData;
    m.top = 0;
    m.stack[0].kind = actionCode("ACTION_ESCORT");
    m.stack[0].setPointA(10, 20);
    m.stack[0].setWordB(chest.id);
    m.openReferences = {chest.id, p.id};
    const std::uint32_t chestExtent = chest.scriptId;
    ASSERT_TRUE(save("SAVE0002"));
    ASSERT_TRUE(loadGame(sim, root.path(), "SAVE0002", keys));
    sim.changeMap(qor::map::MapFile::load(sim.world->restoredName, keys), "Village", "");
    ServerObject* back = sim.world->localPlayer();
    ASSERT_TRUE(back);
    finishMapEntry(sim, true, {back->id});
    const ServerObject *chestBack = nullptr, *ghoulBack = nullptr;
    for (auto& [id, o] : sim.world->objects) {
        if (o.deleted)
            continue;
        if (o.scriptId == chestExtent)
            chestBack = &o;
        if (atomName(o.typeAtom) == "Ghoul")
            ghoulBack = &o;
    }
    ASSERT_TRUE(chestBack);
    ASSERT_TRUE(ghoulBack && ghoulBack->monsterData);
    const MonsterData& mb = *ghoulBack->monsterData;
    EXPECT_FALSE(mb.pendingLinks);
    EXPECT_EQ(mb.stack[0].kind, actionCode("ACTION_ESCORT"));
    EXPECT_EQ(mb.stack[0].wordB(), chestBack->id);
    // The player came along under his own number and is found again.
    EXPECT_EQ(mb.openReferences, (std::vector<std::uint32_t>{chestBack->id, back->id}));
}

} // namespace
} // namespace qor::server

namespace qor::server {
namespace {

// The fixture game's own things: a quick save and a walk away, then the
// load puts the player back where he saved, not at the map's start (the
// saved map keeps only objects with a picture, the mark among them).
TEST(FixtureSaveGame, AQuickLoadPutsThePlayerWhereHeSaved) {
    const qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    test::EntrySeams seams;
    Simulation sim{things, test::entryOptions(&seams, world_flag::Solo)};
    qor::testdata::TempFolder root{"qor-fixture-save"};
    const StockKeys keys = qor::testdata::testPlayerKeys();
    qor::testdata::MapBuilder map;
    map.info = qor::map::MapInfo{};
    map.info->gameTypes = 0x2;
    sim.loadMap(map.build(), "War01a");
    ServerObject* p = sim.world->createObject(things, "NewPlayer", 250, 330);
    ASSERT_TRUE(p);
    p->playerData.make();
    ++sim.world->playerListRevision;
    resetPlayerRecord(*sim.world, *p, 1, sim.world->flags, 1);
    p->playerData->slot = 31;
    p->playerData->playerName = u"Jack";
    ASSERT_TRUE(saveGame(sim, SaveTarget{root.path(), {}}, "AUTOSAVE", nullptr, keys));
    sim.seams().map->placeObject(*sim.world, *p, 700, 640, sim.stepDivider.frame);
    ASSERT_TRUE(loadGame(sim, root.path(), "AUTOSAVE", keys));
    sim.changeMap(qor::map::MapFile::load(sim.world->restoredName, keys), "War01a", "");
    ServerObject* back = sim.world->localPlayer();
    ASSERT_TRUE(back);
    finishMapEntry(sim, true, {back->id});
    back = sim.world->localPlayer();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->x, 250.0f);
    EXPECT_EQ(back->y, 330.0f);
}

} // namespace
} // namespace qor::server

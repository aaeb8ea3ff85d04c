// The map-script builtins acting on a small host world: each case runs a
// compiled script function and looks at what the world's own rules did.

#include "qor/audio/sound_names.h"
#include "qor/strings/string_table.h"
#include "qor/tables/monster_db.h"
#include "qor/things/spells.h"
#include "script/compile.h"
#include "server/rules/seam_overrides.h"
#include "server/script/world_script.h"
#include "server/world/handler_atom.h"
#include "server/world/host_client.h"
#include "server/world/monster_data.h"
#include "server/world/object_grid.h"
#include "server/world/player_data.h"
#include "server/world/server_object.h"
#include "server/world/simulation.h"
#include "server/world/world.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

namespace qor::server {
namespace {

using namespace object_flag;
using namespace object_class;

std::uint32_t sound(std::string_view name) {
    return qor::audio::soundId(name).value_or(0);
}

qor::things::ThingDb scriptThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Ghoul", "MONSTER", {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 12"});
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Door", "DOOR", {"EXTENT = BOX 10 40"});
    b.addTypeOfClass("Lift", "ELEVATOR", {"EXTENT = BOX 40 40"});
    b.addTypeOfClass("Barrel", "OBSTACLE", {"EXTENT = CIRCLE 10"});
    b.addType("Mover", {"XFER = MoverXfer", "UPDATE = MoverUpdate"});
    b.addType("Glyph");
    qor::things::ThingDb things = b.parsed();
    qor::things::WallRecord plain;
    plain.name = "Plain";
    things.walls.push_back(plain);
    qor::things::WallRecord stone;
    stone.name = "Stone";
    stone.openSound = "AnchorOn";
    stone.closeSound = "AnchorOff";
    things.walls.push_back(stone);
    return things;
}

// A world with a player in the host's slot, a ghoul, a door, a lift, a
// barrel, two waypoints, secret and breakable walls and their groups.
class ScriptWorldTest : public ::testing::Test {
public:
    qor::things::ThingDb things = scriptThings();
    Simulation sim{things, []() {
                       Simulation::Options o;
                       o.stepsPerFrame = 1;
                       o.seed = 1;
                       o.roundTowardZero = 1;
                       return o;
                   }()};
    World& w() { return *sim.world; }
    ServerObject* hero = nullptr;
    ServerObject* ghoul = nullptr;
    ServerObject* door = nullptr;
    ServerObject* lift = nullptr;
    ServerObject* barrel = nullptr;
    WallCell* secret = nullptr;
    WallCell* stone = nullptr;
    WallCell* breakable = nullptr;

    ServerObject& make(const char* type, const char* name, float x, float y) {
        ServerObject* o = w().createObject(things, type, x, y);
        EXPECT_NE(o, nullptr) << type;
        o->name = handlerAtom(name);
        return *o;
    }

    void SetUp() override {
        w().mapName = "Crypt";
        hero = &make("Hero", "Hero", 100, 100);
        hero->playerData.make().slot = 31;
        ++w().playerListRevision;
        ghoul = &make("Ghoul", "Ghoul", 200, 200);
        if (!ghoul->monsterData)
            ghoul->monsterData.make();
        door = &make("Door", "Gate", 300, 300);
        lift = &make("Lift", "Lift", 400, 400);
        lift->flags &= ~ENABLED;
        barrel = &make("Barrel", "Barrel", 500, 500);
        for (auto [id, name, x, y] : {std::tuple{1u, "Start", 46.0f, 92.0f}, std::tuple{2u, "End", 230.0f, 460.0f}}) {
            Waypoint p;
            p.id = id;
            p.name = name;
            p.x = x;
            p.y = y;
            p.enabled = 1;
            w().waypoints.push_back(p);
        }
        secret = w().makeWallCell(4, 6).first;
        secret->secret = 1;
        secret->state = 1;
        stone = w().makeWallCell(5, 7).first;
        stone->secret = 1;
        stone->material = 1;
        stone->state = 3;
        breakable = w().makeWallCell(8, 8).first;
        breakable->breakable = 1;
        breakable->health = 10;
        breakable->listIndex = 2;
        ObjectGroup walls;
        walls.id = 9;
        walls.name = "Secrets";
        walls.kind = 2;
        walls.wallMembers = {{4, 6}, {5, 7}};
        w().groups.push_back(walls);
        w().soundEvents.clear();
        w().clientMessages.clear();
    }

    // Runs `body` as the script function Go; the globals' values after it.
    // `junk`, when given, is stored in every global before the call.
    std::vector<std::int32_t> run(const std::string& body, const std::string& globals = "",
                                  std::optional<std::int32_t> junk = std::nullopt) {
        qor::script::CompileResult compiled =
            qor::script::compile(globals + "\nvoid OnHit()\n{\n}\nvoid Go()\n{\n" + body + "\n}\n", {});
        for (const auto& p : compiled.problems)
            ADD_FAILURE() << p.pos.line << ": " << p.message << "\n" << body;
        if (!compiled.program)
            return {};
        WorldScript script(w(), std::move(*compiled.program), 1);
        qor::script::ScriptHost& host = script.host();
        host.start();
        std::span<std::int32_t> g = host.vm.globals();
        const std::size_t declared = static_cast<std::size_t>(std::count(globals.begin(), globals.end(), ';'));
        if (junk)
            for (std::size_t i = g.size() - std::min(declared, g.size()); i < g.size(); ++i)
                g[i] = *junk;
        EXPECT_TRUE(host.vm.callByName("Go", 0, 0)) << body;
        return {g.begin(), g.end()};
    }

    std::vector<std::uint32_t> sounds() const {
        std::vector<std::uint32_t> out;
        for (const SoundEvent& e : sim.world->soundEvents)
            out.push_back(e.sound);
        return out;
    }

    bool hasMessage(std::uint8_t code) const {
        return std::any_of(sim.world->clientMessages.begin(), sim.world->clientMessages.end(),
                           [&](const auto& m) { return !m.bytes.empty() && m.bytes[0] == code; });
    }
};

TEST_F(ScriptWorldTest, WallBuiltinsMoveSecretWallsAndBreakWalls) {
    struct Case {
        const char* body;
        std::function<void(ScriptWorldTest&)> check;
    };
    const Case cases[] = {
        {"WallOpen(Wall(4, 6));",
         [](ScriptWorldTest& t) {
             EXPECT_EQ(t.secret->state, 4); // opening; the walls' frame moves it
             EXPECT_EQ(t.sounds(), std::vector<std::uint32_t>{sound("SecretWallOpen")});
             ASSERT_EQ(t.w().soundEvents.size(), 1u);
             EXPECT_EQ(t.w().soundEvents[0].x, 4 * 23 + 11.5f);
             EXPECT_EQ(t.w().soundEvents[0].y, 6 * 23 + 11.5f);
         }},
        // The wall kind's own sound; an open wall closes.
        {"WallToggle(Wall(5, 7));",
         [](ScriptWorldTest& t) {
             EXPECT_EQ(t.stone->state, 2);
             EXPECT_EQ(t.sounds(), std::vector<std::uint32_t>{sound("AnchorOff")});
         }},
        {"NoWallSound(1); WallGroupToggle(WallGroup(\"Secrets\"));",
         [](ScriptWorldTest& t) {
             EXPECT_EQ(t.secret->state, 4);
             EXPECT_EQ(t.stone->state, 2);
             EXPECT_TRUE(t.sounds().empty());
         }},
        // An open wall does not open again; a breakable wall is no secret wall.
        {"WallOpen(Wall(5, 7)); WallOpen(Wall(8, 8)); WallClose(Wall(4, 6));",
         [](ScriptWorldTest& t) {
             EXPECT_EQ(t.stone->state, 3);
             EXPECT_EQ(t.secret->state, 1);
             EXPECT_EQ(t.breakable->state, 1);
             EXPECT_TRUE(t.sounds().empty());
         }},
        {"WallBreak(Wall(8, 8)); WallBreak(Wall(4, 6)); WallBreak(Wall(30, 30));",
         [](ScriptWorldTest& t) {
             EXPECT_EQ(t.breakable->broken, 1);
             EXPECT_EQ(t.secret->broken, 0); // not breakable
             EXPECT_EQ(t.sounds(), std::vector<std::uint32_t>{sound("WallDestroyed")});
             ASSERT_FALSE(t.w().clientMessages.empty());
             EXPECT_EQ(t.w().clientMessages.back().bytes, (std::vector<std::uint8_t>{0x3A, 2, 0}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        secret->state = 1;
        stone->state = 3;
        breakable->broken = 0;
        w().soundEvents.clear();
        w().clientMessages.clear();
        run(c.body);
        c.check(*this);
    }
}

TEST_F(ScriptWorldTest, ObjectWaypointAndDoorBuiltinsChangeTheWorld) {
    // Switching the lift on sounds it, enables it and puts it on the update list.
    std::vector<std::int32_t> g = run("ObjectOn(Object(\"Lift\")); on = IsObjectOn(Object(\"Lift\"));", "int on;");
    ASSERT_FALSE(g.empty());
    EXPECT_EQ(g.back(), 1);
    EXPECT_TRUE(lift->hasFlag(ENABLED));
    EXPECT_EQ(sounds(), std::vector<std::uint32_t>{235});
    ASSERT_NE(lift->gridEntry, 0u);
    EXPECT_EQ(w().objectGrid.entries[lift->gridEntry - 1].list, 1);
    // Off again: no second activation needed, the flag drops.
    w().soundEvents.clear();
    run("ObjectToggle(Object(\"Lift\"));");
    EXPECT_FALSE(lift->hasFlag(ENABLED));
    EXPECT_EQ(sounds(), std::vector<std::uint32_t>{236});

    g =
        run("WaypointOff(Waypoint(\"Start\")); a = IsWaypointOn(Waypoint(\"Start\")); "
            "WaypointToggle(Waypoint(\"End\")); b = IsWaypointOn(Waypoint(\"End\")); "
            "MoveWaypoint(Waypoint(\"End\"), 10.5, 20.25);",
            "int a; int b;");
    ASSERT_GE(g.size(), 2u);
    EXPECT_EQ(g[g.size() - 2], 0);
    EXPECT_EQ(g.back(), 0);
    EXPECT_EQ(w().waypointById(1)->enabled, 0);
    EXPECT_EQ(w().waypointById(2)->x, 10.5f);
    EXPECT_EQ(w().waypointById(2)->y, 20.25f);

    run("LockDoor(Object(\"Gate\"));");
    EXPECT_EQ(door->doorLock, 5);
    EXPECT_EQ(sounds().back(), 233u);
    g = run("UnlockDoor(Object(\"Gate\")); l = IsLocked(Object(\"Gate\"));", "int l;");
    EXPECT_EQ(door->doorLock, 0);
    EXPECT_EQ(g.back(), 0);
    EXPECT_EQ(sounds().back(), 234u);

    run("MoveObject(Object(\"Barrel\"), 612.0, 640.0);");
    EXPECT_EQ(barrel->x, 612.0f);
    EXPECT_EQ(barrel->y, 640.0f);
    run("Delete(Object(\"Barrel\"));");
    EXPECT_EQ(barrel->deleted, 1);
}

TEST_F(ScriptWorldTest, CreationAndMovers) {
    std::vector<std::int32_t> g =
        run("made = CreateObject(\"Barrel\", Waypoint(\"End\")); none = CreateObject(\"Nothing\", Waypoint(\"End\")); "
            "mover = CreateMover(Object(\"Barrel\"), Waypoint(\"Start\"), 12.9);",
            "int made; int none; int mover;");
    ASSERT_GE(g.size(), 3u);
    const ServerObject* made = w().objectByScriptId(static_cast<std::uint32_t>(g[g.size() - 3]));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->x, 230.0f);
    EXPECT_EQ(made->y, 460.0f);
    EXPECT_EQ(g[g.size() - 2], 0);
    const ServerObject* mover = w().objectByScriptId(static_cast<std::uint32_t>(g.back()));
    ASSERT_NE(mover, nullptr);
    ASSERT_TRUE(mover->moverData);
    EXPECT_EQ(mover->moverData->values[0], 12u); // speed truncated
    EXPECT_EQ(mover->moverData->values[1], 1u);  // the waypoint
    EXPECT_EQ(mover->x, barrel->x);
    EXPECT_TRUE(mover->hasFlag(ENABLED));

    // Move on a carried object restarts the movers that carry it.
    ServerObject& m = *w().objectByScriptId(static_cast<std::uint32_t>(g.back()));
    w().setLinkId(*barrel, 77);
    m.moverData->more = 77;
    m.updating = 0;
    run("Move(Object(\"Barrel\"), Waypoint(\"End\"));");
    EXPECT_EQ(m.updating, 1);
    EXPECT_EQ(m.moverData->values[1], 2u);

    // A creature is ordered to walk there instead: its orders are replaced.
    qor::things::MonsterRecord record;
    record.name = "Ghoul";
    MonsterData& mind = *ghoul->monsterData;
    mind.monsterRecord = &record;
    run("Move(Object(\"Ghoul\"), Waypoint(\"End\"));");
    ASSERT_GE(mind.top, 0);
    const AiStackEntry& top = mind.stack[static_cast<std::size_t>(mind.top)];
    EXPECT_EQ(top.kind, ai::ACTION_FAR_MOVE_TO);
    float x = 0, y = 0;
    std::memcpy(&x, top.a.data(), 4);
    std::memcpy(&y, top.a.data() + 4, 4);
    EXPECT_EQ(x, 230.0f);
    EXPECT_EQ(y, 460.0f);
    // A dead creature, or a waypoint that is not there, changes nothing.
    const std::int32_t before = mind.top;
    run("Move(Object(\"Ghoul\"), Waypoint(\"Nowhere\"));");
    EXPECT_EQ(mind.top, before);
    mind.monsterRecord = nullptr;
}

TEST_F(ScriptWorldTest, OwnersPetsAndMarks) {
    run("SetOwner(Object(\"Hero\"), Object(\"Ghoul\"));");
    EXPECT_EQ(ghoul->ownerId, hero->id);
    run("SetOwner(0, Object(\"Ghoul\"));");
    EXPECT_EQ(ghoul->ownerId, 0u);
    run("MakeFriendly(Object(\"Ghoul\"));");
    EXPECT_NE(ghoul->subclasses & monster_subclass::MIGRATE, 0u);
    EXPECT_EQ(ghoul->ownerId, hero->id);
    run("MakeEnemy(Object(\"Ghoul\"));");
    EXPECT_EQ(ghoul->subclasses & monster_subclass::MIGRATE, 0u);
    EXPECT_EQ(ghoul->ownerId, 0u);

    w().clientMessages.clear();
    std::vector<std::int32_t> g = run("BecomePet(Object(\"Ghoul\")); pet = IsPet(Object(\"Ghoul\"));", "int pet;");
    EXPECT_EQ(g.back(), 1);
    EXPECT_EQ(ghoul->ownerId, hero->id);
    ASSERT_EQ(hero->playerData->monitored.size(), 1u);
    EXPECT_EQ(hero->playerData->monitored[0].id, ghoul->id);
    EXPECT_TRUE(hasMessage(0xDB));
    run("BecomeEnemy(Object(\"Ghoul\"));");
    EXPECT_EQ(ghoul->subclasses & monster_subclass::MONITOR, 0u);
    EXPECT_EQ(ghoul->ownerId, 0u);
    EXPECT_TRUE(hero->playerData->monitored.empty());
    EXPECT_TRUE(hasMessage(0xDC));

    run("SetOwner(Object(\"Hero\"), Object(\"Barrel\")); ClearOwner(Object(\"Barrel\"));");
    EXPECT_EQ(barrel->ownerId, 0u);
}

TEST_F(ScriptWorldTest, MonsterHandlersAndBomberGlyphs) {
    ASSERT_TRUE(ghoul->monsterData);
    const HandlerAtom* before = ghoul->monsterData->handlers[3].atom;
    run("SetCallback(Object(\"Ghoul\"), 7, OnHit); SetCallback(Object(\"Ghoul\"), 12, OnHit); "
        "SetCallback(Object(\"Ghoul\"), 13, OnHit); SetCallback(Object(\"Barrel\"), 7, OnHit);");
    EXPECT_EQ(atomName(ghoul->monsterData->handlers[4].atom), "OnHit"); // hit
    EXPECT_EQ(atomName(ghoul->monsterData->handlers[9].atom), "OnHit"); // enemy lost
    EXPECT_EQ(ghoul->monsterData->handlers[3].atom, before);

    // Not a bomber: nothing. A bomber: its first glyph goes, a new one with the spells comes.
    run("TrapSpells(Object(\"Ghoul\"), \"SPELL_FIREBALL\", \"SPELL_SLOW\", \"NoSpell\");");
    EXPECT_TRUE(ghoul->inventory.empty());
    ghoul->subclasses |= monster_subclass::BOMBER;
    ServerObject& old1 = *w().createObject(things, "Glyph", 0, 0);
    ServerObject& old2 = *w().createObject(things, "Glyph", 0, 0);
    ghoul->inventory = {old1.id, old2.id};
    old1.holderId = old2.holderId = ghoul->id;
    run("TrapSpells(Object(\"Ghoul\"), \"SPELL_FIREBALL\", \"SPELL_SLOW\", \"NoSpell\");");
    EXPECT_EQ(old1.deleted, 1);
    EXPECT_TRUE(old1.destroyed());
    EXPECT_EQ(old2.deleted, 0);
    ASSERT_FALSE(ghoul->inventory.empty());
    const ServerObject* glyph = w().objectById(ghoul->inventory.back());
    ASSERT_NE(glyph, nullptr);
    EXPECT_NE(glyph->id, old2.id);
    EXPECT_EQ(glyph->holderId, ghoul->id);
    if (glyph->glyphData) {
        EXPECT_EQ(glyph->glyphData->spells[0], qor::things::spellId("SPELL_FIREBALL").value_or(0));
        EXPECT_EQ(glyph->glyphData->spells[2], 0u);
    }
}

TEST_F(ScriptWorldTest, TextSoundShakeAndAutoSave) {
    hero->playerData->viewX = 100;
    hero->playerData->viewY = 100;
    run("PrintToAll(\"Nope\"); Chat(Object(\"Ghoul\"), \"Nope\"); DestroyChat(Object(\"Ghoul\")); "
        "DestroyEveryChat(); AudioEvent(\"AnchorCast\", Waypoint(\"Start\")); "
        "AudioEvent(\"AnchorCast\", none); Effect(\"JIGGLE\", 100.0, 100.0, 40.0, 0.0);",
        "object none;");
    std::vector<std::vector<std::uint8_t>> messages;
    for (const auto& m : w().clientMessages)
        messages.push_back(m.bytes);
    ASSERT_GE(messages.size(), 5u);
    // An inform line to everyone, a bubble, one bubble down, every bubble down, the shake.
    EXPECT_EQ(w().clientMessages[0].target, 0u);
    EXPECT_EQ(messages[3].back(), 0xDE);
    EXPECT_EQ(messages[3][messages[3].size() - 2], 0xAD);
    EXPECT_EQ(messages.back(), (std::vector<std::uint8_t>{0x97, 40}));
    EXPECT_EQ(w().clientMessages.back().target, hero->id);
    EXPECT_EQ(sounds(), std::vector<std::uint32_t>{sound("AnchorCast")});
    ASSERT_EQ(w().soundEvents.size(), 1u);
    EXPECT_EQ(w().soundEvents[0].x, 46.0f);

    // Only in a solo game: the save is named and the world pauses.
    w().flags &= ~world_flag::Solo;
    run("AutoSave();");
    EXPECT_TRUE(w().saveName.empty());
    w().flags |= world_flag::Solo;
    run("AutoSave();");
    EXPECT_EQ(w().saveName, "AUTOSAVE");
    EXPECT_NE(w().flags & world_flag::Paused, 0u);
}

// AutoSave asks the world for the save: the end of the frame makes it at once,
// as the player is free to act, and the pause AutoSave set ends there. A pause
// that was on before (a menu's) stays.
TEST_F(ScriptWorldTest, AutoSaveIsMadeAtTheEndOfTheFrameAndItsPauseEndsThere) {
    std::vector<std::string> saves;
    sim.saveHook = [&](const std::string& name, ServerObject* exit) {
        saves.push_back(name + (exit != nullptr ? " at an exit" : ""));
        return true;
    };
    w().flags |= world_flag::Solo;
    run("AutoSave();");
    EXPECT_NE(w().flags & world_flag::Paused, 0u);
    sim.endFrame();
    EXPECT_EQ(saves, std::vector<std::string>{"AUTOSAVE"});
    EXPECT_EQ(w().pendingEvent.kind, 0);
    EXPECT_EQ(w().flags & world_flag::Paused, 0u) << "the save is made: play goes on";

    saves.clear();
    w().setPaused(true, 5);
    run("AutoSave();");
    sim.endFrame();
    EXPECT_EQ(saves, std::vector<std::string>{"AUTOSAVE"});
    EXPECT_NE(w().flags & world_flag::Paused, 0u) << "the menu's pause is the menu's";

    // A player not free to act (dead) holds the save and its pause until he
    // is.
    saves.clear();
    w().setPaused(false, 5);
    hero->flags |= DEAD;
    run("AutoSave();");
    sim.endFrame();
    EXPECT_TRUE(saves.empty());
    EXPECT_EQ(w().pendingEvent.kind, 1);
    EXPECT_NE(w().flags & world_flag::Paused, 0u);
    hero->flags &= ~DEAD;
    sim.endFrame();
    EXPECT_EQ(saves, std::vector<std::string>{"AUTOSAVE"});
    EXPECT_EQ(w().flags & world_flag::Paused, 0u);

    // The map load's autosave, held off: AutoSave makes it at once, since a
    // paused clock would never end the hold-off.
    saves.clear();
    w().setPendingEvent(1, 0, 30, sim.stepDivider.frame);
    run("AutoSave();");
    sim.endFrame();
    EXPECT_EQ(saves, std::vector<std::string>{"AUTOSAVE"});
    EXPECT_EQ(w().flags & world_flag::Paused, 0u);

    // An exit's save keeps its exit.
    saves.clear();
    w().setPendingEvent(1, door->id, 0, sim.stepDivider.frame);
    run("AutoSave();");
    EXPECT_EQ(w().pendingEvent.arg, door->id);
}

TEST_F(ScriptWorldTest, JournalEntriesByNameAndExperienceForPlayersOnly) {
    run("JournalEntry(Object(\"Hero\"), \"Quest1\", 2); JournalEntry(Object(\"Hero\"), \"Note\", 1); "
        "JournalEntry(Object(\"Hero\"), \"Done\", 4); JournalEdit(Object(\"Hero\"), \"Quest1\", 4); "
        "JournalDelete(Object(\"Hero\"), \"Note\"); JournalDelete(Object(\"Hero\"), \"Missing\"); "
        "JournalEdit(Object(\"Hero\"), \"Missing\", 8); JournalEntry(Object(\"Ghoul\"), \"Nope\", 1);");
    const auto& journal = hero->playerData->journal;
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].name, "Done");
    EXPECT_EQ(journal[1].name, "Quest1");
    EXPECT_EQ(journal[1].kind, 4);
    // Three entries added, one edited, one deleted; names the journal lacks send nothing.
    std::vector<std::uint8_t> operations;
    for (const auto& m : w().clientMessages)
        if (m.bytes.size() == 68 && m.bytes[0] == 0xD5)
            operations.push_back(m.bytes[1]);
    EXPECT_EQ(operations, (std::vector<std::uint8_t>{1, 1, 1, 3, 2}));
    // Notes and quests chime, a completed entry does not; the chime plays at
    // a creature too, though it has no journal to write in.
    const std::vector<std::uint32_t> heard = sounds();
    // Experience reaches players only.
    run("GiveXp(Object(\"Hero\"), 50.0); GiveXp(Object(\"Ghoul\"), 50.0);");
    EXPECT_FLOAT_EQ(hero->experience, 50.0f);
    EXPECT_FLOAT_EQ(ghoul->experience, 0.0f);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), sound("JournalEntryAdd")), 3);
}

// Junk handles reach none of the world's rules.
TEST_F(ScriptWorldTest, JunkArgumentsChangeNothing) {
    for (std::int32_t j : {0, -1, -2, 12345, -7, INT32_MIN}) {
        SCOPED_TRACE(j);
        run("ObjectOn(u); WallOpen(o); WallBreak(o); WallGroupOpen(o); SetOwner(u, u); BecomePet(u); "
            "TrapSpells(u, \"a\", \"b\", \"c\"); SetCallback(u, 7, OnHit); Chat(u, \"x\"); DestroyChat(u); "
            "CreateMover(u, o, 1.0); Move(u, o); MoveObject(u, 1.0, 2.0); WaypointToggle(o); LockDoor(u); "
            "Delete(u); AudioEvent(\"AnchorCast\", o); ClearOwner(u); BecomeEnemy(u);",
            "int u; object o;", j);
    }
    EXPECT_TRUE(w().soundEvents.empty());
    EXPECT_TRUE(w().clientMessages.empty());
    EXPECT_EQ(secret->state, 1);
    EXPECT_EQ(breakable->broken, 0);
    EXPECT_EQ(barrel->deleted, 0);
    EXPECT_EQ(barrel->x, 500.0f);
}

// The screen builtins reach the world through the script host's client route.
TEST_F(ScriptWorldTest, ScreenBuiltinsRunFromAScript) {
    run("MusicPushEvent(); ChatTimerSeconds(Object(\"Ghoul\"), \"Any:Line\", 2); DeathScreen(4);");
    ASSERT_TRUE(hasMessage(0xE6));
    const auto& all = w().clientMessages;
    EXPECT_EQ(all[0].bytes, (std::vector<std::uint8_t>{0xE6, 0, 0}));
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[1].bytes[9], 60);
    EXPECT_EQ(all[2].bytes, (std::vector<std::uint8_t>{0xD6, 3, 0}));
    EXPECT_EQ(all[2].target, hero->id);
}

// Scores of players only, below 0 too; the team rules and every client hear of it.
TEST_F(ScriptWorldTest, ScoresChangeForPlayersOnly) {
    struct Seams : SeamOverrides {
        std::vector<std::int32_t> teamChanges;
        int lessons = 0;
        void changeTeamScore(Fight&, ServerObject&, std::int32_t amount) override { teamChanges.push_back(amount); }
        void reportLessons(Fight&, ServerObject&) override { ++lessons; }
    } seams;
    w().seams = &seams;
    hero->playerData->scores[0] = 2;
    const auto g =
        run("ChangeScore(GetHost(), -5); ChangeScore(Object(\"Ghoul\"), 7); a = GetScore(GetHost()); "
            "b = GetScore(Object(\"Ghoul\"));",
            "int a; int b;");
    ASSERT_GE(g.size(), 2u);
    EXPECT_EQ(g[g.size() - 2], -3);
    EXPECT_EQ(g.back(), 0);
    EXPECT_EQ(seams.teamChanges, std::vector<std::int32_t>{-5});
    EXPECT_EQ(seams.lessons, 1);
    w().seams = &installedSeams();
}

// In a solo game the host client plays the music and the chat's voice.
TEST_F(ScriptWorldTest, TheHostClientPlaysMusicAndVoicesInASoloGame) {
    struct Host : HostClient {
        std::vector<std::string> calls;
        void music(int track, int volume) override {
            calls.push_back("music " + std::to_string(track) + " " + std::to_string(volume));
        }
        void playVoice(std::string_view name, int volume) override {
            calls.push_back("voice " + std::string(name) + " " + std::to_string(volume));
        }
    } host;
    qor::strings::StringTable table;
    qor::strings::StringTable::Label line;
    line.name = "Con:Hello";
    line.strings.push_back({u"Hello", "Hello01"});
    table.labels.push_back(line);
    table.index.emplace(table.labels[0].name, 0);
    w().strings = &table;
    w().hostClient = &host;
    run("Music(5, 100); Chat(Object(\"Ghoul\"), \"Con:Hello\");");
    EXPECT_TRUE(host.calls.empty()); // a network game: messages only
    w().flags |= world_flag::Solo;
    run("Music(5, 100); Chat(Object(\"Ghoul\"), \"Con:Hello\");");
    EXPECT_EQ(host.calls, (std::vector<std::string>{"music 5 100", "voice Hello01 100"}));
    w().hostClient = nullptr;
    w().strings = nullptr;
}

TEST_F(ScriptWorldTest, CharacterDataOfTheHostPlayer) {
    hero->playerData->speedStat = 7;
    hero->playerData->strength = 55;
    hero->playerData->maxMana = 125;
    hero->maxHealth = 150;
    hero->playerData->characterClass = 2;
    const auto g =
        run("a = GetCharacterData(0); b = GetCharacterData(1); c = GetCharacterData(2); "
            "d = GetCharacterData(3); e = GetCharacterData(4); f = GetCharacterData(5); "
            "h = GetCharacterData(6);",
            "int a; int b; int c; int d; int e; int f; int h;");
    ASSERT_GE(g.size(), 7u);
    EXPECT_EQ(std::vector<std::int32_t>(g.end() - 7, g.end()), (std::vector<std::int32_t>{7, 55, 125, 150, 2, 0, 0}));
}

} // namespace
} // namespace qor::server

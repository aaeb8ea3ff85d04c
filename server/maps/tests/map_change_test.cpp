#include "server/tests/map_change_fixture.h"

#include "server/maps/carried_objects.h"
#include "server/world/handler_atom.h"

#include "qor/core/format_error.h"

#include <gtest/gtest.h>

#include <array>
#include <cfenv>
#include <map>
#include <optional>

namespace qor::server {
namespace {

using qor::testdata::MapBuilder;
using test::addPlayer;
using test::entryOptions;
using test::EntrySeams;
using test::give;

MapBuilder townMap() {
    MapBuilder b;
    // Players leave it keeping their kit (map flag bit 1).
    b.info = qor::map::MapInfo{};
    b.info->gameTypes = 0x2;
    b.addWaypoint(1, 300, 300).name = "Gate";
    auto& chest = b.addObject("Chest", 1, 200, 200);
    b.addCarried(chest, "Potion", 2);
    b.addObject("Ghoul", 4, 600, 600);
    return b;
}

// A second map whose objects stand under the given extents; players enter
// it keeping their kit.
MapBuilder nextMap(std::vector<std::uint32_t> extents) {
    MapBuilder b;
    b.info = qor::map::MapInfo{};
    b.info->gameTypes = 0x2;
    b.addWaypoint(1, 500, 600).name = "Entry";
    float x = 50;
    for (std::uint32_t e : extents)
        b.addObject("Chest", e, x += 40, 50);
    return b;
}

std::vector<std::uint8_t> bytes(std::initializer_list<int> list) {
    std::vector<std::uint8_t> out;
    for (int v : list)
        out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

class MapChangeTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = test::makeEntryThings();
    EntrySeams seams;
    Simulation sim{things, entryOptions(&seams)};

    void SetUp() override { sim.loadMap(townMap().build(), "town"); }
    World& w() { return *sim.world; }
    ServerObject& make(std::string_view type, float x = 100, float y = 100) {
        return *w().createObject(things, type, x, y);
    }
};

TEST_F(MapChangeTest, PlayersTakeTheirBelongingsAndFollowersAndCollidingIdsAreRenumbered) {
    ServerObject& player = addPlayer(sim, 100, 100);
    const std::uint32_t playerId = player.id;
    const std::uint32_t potionId = give(sim, player, "Potion").id;
    ServerObject& wolf = make("Wolf", 150, 150);
    const std::uint32_t wolfId = wolf.id;
    w().changeOwner(&w().objects.at(playerId), wolf);
    const std::uint32_t wolfPotion = give(sim, wolf, "Potion").id;
    const std::uint32_t groundSword = make("Sword", 400, 400).id;
    w().creaturesFollow = 1;
    w().updateGrid();

    // The map script hands the player a sword and a potion as the map is
    // left; the next map has objects under both their ids.
    const std::uint32_t coming = w().nextObjectId;
    std::uint32_t swordId = 0, lastPotion = 0;
    std::size_t objectsAtExit = 0;
    std::string mapAtExit;
    seams.onEvent = [&](std::string_view e) {
        if (e != "MapExit")
            return;
        objectsAtExit = sim.world->objects.size();
        mapAtExit = sim.world->mapName;
        ServerObject& p = sim.world->objects.at(playerId);
        ServerObject& sword = give(sim, p, "Sword");
        sword.maxHealth = 80;
        sword.health = 60;
        sword.flags |= object_flag::EQUIPPED;
        sword.modifiers = {1, 2, 3, 255};
        swordId = sword.id;
        lastPotion = give(sim, p, "Potion").id;
    };
    const std::size_t before = w().objects.size();
    sim.changeMap(nextMap({coming, coming + 1}).build(), "keep", "Entry");

    EXPECT_EQ(objectsAtExit, before);
    EXPECT_EQ(mapAtExit, "town");
    ASSERT_EQ(swordId, coming);
    ASSERT_EQ(lastPotion, coming + 1);
    ASSERT_EQ(sim.idRemap.size(), 5u);
    EXPECT_EQ(sim.idRemap.at(playerId), playerId);
    EXPECT_EQ(sim.idRemap.at(potionId), potionId);
    EXPECT_EQ(sim.idRemap.at(wolfId), wolfId);
    const std::uint32_t newSword = sim.idRemap.at(swordId);
    const std::uint32_t newPotion = sim.idRemap.at(lastPotion);
    // Fresh ids, in the order of the kept ids.
    EXPECT_GT(newSword, coming + 1);
    EXPECT_GT(newPotion, newSword);
    EXPECT_FALSE(sim.idRemap.count(wolfPotion));
    EXPECT_FALSE(sim.idRemap.count(groundSword));

    World& n = w();
    EXPECT_EQ(n.mapName, "keep");
    const ServerObject* p = n.objectById(playerId);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->playerData);
    EXPECT_EQ(p->inventory, (std::vector<std::uint32_t>{potionId, newSword, newPotion}));
    EXPECT_EQ(n.objectById(newSword)->holderId, playerId);
    EXPECT_EQ(p->x, 500.0f); // at the entry waypoint
    EXPECT_EQ(p->y, 600.0f);
    EXPECT_EQ(p->playerData->region, 0xDEADFACEu);
    // The follower escorts its player and left its own potion behind.
    const ServerObject* follower = n.objectById(wolfId);
    ASSERT_NE(follower, nullptr);
    EXPECT_EQ(follower->ownerId, playerId);
    EXPECT_TRUE(follower->inventory.empty());
    EXPECT_TRUE(aiHasAction(*follower, ai::ACTION_ESCORT));
    EXPECT_EQ(n.creaturesFollow, 0);
    // The renumbered items' client is told: dropped under the old number,
    // picked up under the new one, with modifiers, health and equip as they apply.
    std::vector<std::vector<std::uint8_t>> toPlayer;
    for (const auto& m : n.clientMessages)
        if (m.target == playerId) {
            EXPECT_EQ(m.reliable, 1);
            toPlayer.push_back(m.bytes);
        }
    auto lo = [](std::uint32_t v) { return static_cast<int>(v & 0xFF); };
    auto hi = [](std::uint32_t v) { return static_cast<int>((v >> 8) & 0xFF); };
    const std::uint32_t sword = n.objectById(newSword)->typeId, potion = n.objectById(newPotion)->typeId;
    ASSERT_EQ(toPlayer.size(), 7u);
    EXPECT_EQ(toPlayer[0], bytes({0x4D, lo(swordId), hi(swordId), lo(sword), hi(sword)}));
    EXPECT_EQ(toPlayer[1], bytes({0x4C, lo(newSword), hi(newSword), lo(sword), hi(sword), 1, 2, 3, 255}));
    EXPECT_EQ(toPlayer[2], bytes({0x44, lo(newSword), hi(newSword), 60, 0, 80, 0}));
    EXPECT_EQ(toPlayer[3], bytes({0x60, lo(newSword), hi(newSword)}));
    EXPECT_EQ(toPlayer[4], bytes({0x4D, lo(lastPotion), hi(lastPotion), lo(potion), hi(potion)}));
    EXPECT_EQ(toPlayer[5], bytes({0x4B, lo(newPotion), hi(newPotion), lo(potion), hi(potion)}));
    // Readied for the new map: a warrior's abilities are reset.
    EXPECT_EQ(toPlayer[6], bytes({0xEB, 6}));
    // The old map's objects stayed behind.
    for (const auto& [id, o] : n.objects)
        EXPECT_NE(atomName(o.typeAtom), "Ghoul");
    EXPECT_EQ(seams.count("event MapExit"), 1u);
}

TEST_F(MapChangeTest, ACorruptNextMapLeavesTheGameOnTheFirst) {
    ServerObject& player = addPlayer(sim, 100, 100);
    const std::uint32_t playerId = player.id;
    give(sim, player, "Sword");
    World* before = sim.world.get();
    ScriptHost* host = sim.scriptHost.get();
    const std::size_t objects = before->objects.size();
    sim.idRemap[1] = 2;
    qor::map::MapFile bad = nextMap({1, 2, 3}).build();
    for (auto& s : bad.sections)
        if (s.name == "ObjectData")
            s.data.resize(s.data.size() - 3);
    EXPECT_THROW(sim.changeMap(bad, "broken", ""), qor::FormatError);
    EXPECT_EQ(sim.world.get(), before);
    EXPECT_EQ(sim.scriptHost.get(), host);
    EXPECT_EQ(w().objects.size(), objects);
    EXPECT_EQ(w().mapName, "town");
    EXPECT_EQ(seams.count("event MapExit"), 0u);
    EXPECT_EQ(sim.idRemap.at(1), 2u);
    const ServerObject* p = w().objectById(playerId);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->inventory.size(), 1u);
    EXPECT_EQ(p->deleted, 0);
    // The world still steps, and a good map afterwards is entered as usual.
    sim.run(3);
    EXPECT_EQ(sim.stepDivider.frame, 3u);
    sim.changeMap(nextMap({}).build(), "keep", "");
    EXPECT_EQ(w().mapName, "keep");
    EXPECT_EQ(sim.idRemap.size(), 2u);
}

TEST_F(MapChangeTest, AKeptIdUnderADestroyedObjectOfTheNextMapGetsAFreshId) {
    ServerObject& player = addPlayer(sim, 100, 100);
    const std::uint32_t playerId = player.id;
    // The map script hands the player a potion while the map is left: its
    // id was not reserved when the next map was read.
    const std::uint32_t coming = w().nextObjectId;
    std::uint32_t potion = 0;
    seams.onEvent = [&](std::string_view e) {
        if (e != "MapExit")
            return;
        ServerObject& p = sim.world->objects.at(playerId);
        potion = give(sim, p, "Potion").id;
    };
    MapBuilder next = nextMap({});
    auto& chest = next.addObject("Chest", 9, 70, 70);
    auto& broken = next.addCarried(chest, "Potion", coming);
    broken.details = qor::map::ObjectDetails{};
    broken.details->flags = object_flag::DESTROYED;
    EXPECT_NO_THROW(sim.changeMap(next.build(), "keep", ""));
    ASSERT_EQ(potion, coming);
    const std::uint32_t moved = sim.idRemap.at(potion);
    EXPECT_NE(moved, potion);
    ASSERT_TRUE(w().objects.count(potion));
    EXPECT_TRUE(w().objects.at(potion).flags & object_flag::DESTROYED);
    EXPECT_EQ(w().objects.at(moved).holderId, sim.idRemap.at(playerId));
}

TEST_F(MapChangeTest, WhatGoesAlongDependsOnTheGame) {
    struct Case {
        std::uint32_t flags;
        bool creature, moonglow, pixie, longPixie;
    };
    const Case cases[] = {
        {world_flag::Solo, true, true, true, false},
        {0, true, true, false, false},
        {world_flag::Arena, false, false, false, false},
    };
    for (const Case& c : cases) {
        Simulation s(things, entryOptions(&seams, c.flags));
        s.loadMap(townMap().build(), "town");
        World& o = *s.world;
        ServerObject& player = addPlayer(s, 100, 100);
        ServerObject& wolf = *o.createObject(things, "Wolf", 150, 150);
        ServerObject& owned = *o.createObject(things, "Ghoul", 150, 150);
        o.changeOwner(&player, owned);
        ServerObject& glow = *o.createObject(things, "Moonglow", 150, 150);
        o.changeOwner(&player, glow);
        // A pixie of a creature the player owns is the player's.
        ServerObject& pixie = *o.createObject(things, "Pixie", 150, 150);
        o.changeOwner(&owned, pixie);
        // One whose owners need 17 steps to reach the player is not.
        ServerObject* last = &player;
        for (int i = 0; i < 17; ++i) {
            ServerObject& link = *o.createObject(things, "Chest", 150, 150);
            o.changeOwner(last, link);
            last = &link;
        }
        ServerObject& far = *o.createObject(things, "Pixie", 150, 150);
        o.changeOwner(last, far);
        const std::vector<std::uint32_t> kept = keptObjectIds(o);
        auto has = [&](std::uint32_t id) { return std::find(kept.begin(), kept.end(), id) != kept.end(); };
        EXPECT_TRUE(has(player.id)) << c.flags;
        EXPECT_EQ(has(wolf.id), c.creature) << c.flags;
        EXPECT_FALSE(has(owned.id)) << c.flags; // not a migrating creature
        EXPECT_EQ(has(glow.id), c.moonglow) << c.flags;
        EXPECT_EQ(has(pixie.id), c.pixie) << c.flags;
        EXPECT_EQ(has(far.id), c.longPixie) << c.flags;
    }
}

TEST_F(MapChangeTest, OwnedObjectsOfDroppedOwnersPassUpTheChain) {
    ServerObject& player = addPlayer(sim, 100, 100);
    const std::uint32_t playerId = player.id;
    // player -> ghoul (stays behind) -> wolf (migrates)
    ServerObject& ghoul = make("Ghoul");
    w().changeOwner(&player, ghoul);
    ServerObject& wolf = make("Wolf");
    w().changeOwner(&ghoul, wolf);
    const std::uint32_t wolfId = wolf.id;
    // An unowned ghoul -> a second wolf: no owner remains.
    ServerObject& loner = make("Ghoul");
    ServerObject& stray = make("Wolf");
    w().changeOwner(&loner, stray);
    const std::uint32_t strayId = stray.id;
    sim.changeMap(nextMap({}).build(), "keep", "");
    EXPECT_EQ(w().objects.at(sim.idRemap.at(wolfId)).ownerId, sim.idRemap.at(playerId));
    EXPECT_EQ(w().objects.at(sim.idRemap.at(strayId)).ownerId, 0u);
}

TEST_F(MapChangeTest, ThePlayersMapStateIsResetAndReferencesTranslated) {
    ServerObject& player = addPlayer(sim, 100, 100);
    const std::uint32_t playerId = player.id;
    ServerObject& ghoul = make("Ghoul");
    PlayerData& d = *player.playerData;
    d.harpoonTarget = ghoul.id;
    d.cursorTarget = ghoul.id;
    d.watchedId = ghoul.id;
    d.hostObjectId = ghoul.id;
    d.region = 7;
    d.monitored = {{ghoul.id, 1}, {ghoul.id, 5}, {playerId, 2}};
    d.pendingSpell = PendingSpell{};
    player.referenceId = ghoul.id;
    player.decayFrame = 900;
    sim.changeMap(nextMap({}).build(), "keep", "");
    const ServerObject& p = w().objects.at(sim.idRemap.at(playerId));
    const PlayerData& n = *p.playerData;
    EXPECT_EQ(n.harpoonTarget, 0u);
    EXPECT_EQ(n.cursorTarget, 0u);
    EXPECT_EQ(n.watchedId, 0u);
    EXPECT_EQ(n.hostObjectId, 0xFFFFFFFFu);
    EXPECT_EQ(n.region, 0xDEADFACEu);
    EXPECT_FALSE(n.pendingSpell);
    ASSERT_EQ(n.monitored.size(), 2u); // the left-behind ghoul of kind 1 is gone
    EXPECT_EQ(n.monitored[0].kinds, 5u);
    EXPECT_EQ(n.monitored[0].id, 0u);
    EXPECT_EQ(n.monitored[1].id, p.id);
    EXPECT_EQ(p.referenceId, 0u);
    EXPECT_EQ(p.decayFrame, 0u);
    EXPECT_EQ(p.timer, 900u);
}

TEST_F(MapChangeTest, PlacedPlayersCountTheirGlyphsAndStartWithoutScoreOutsideCoOperativePlay) {
    struct LessonSeams : EntrySeams {
        std::vector<std::uint32_t> reported; // score and deaths as each report found them
        void reportLessons(Fight&, ServerObject& player) override {
            reported.push_back(player.playerData->scores[0]);
            reported.push_back(player.playerData->deaths);
        }
    };
    struct Case {
        std::uint32_t flags;
        std::optional<std::uint32_t> glyphs; // none: the count is not set
        bool reset;
    };
    for (Case c :
         {Case{0, 2, true}, Case{world_flag::CoopTeams, 2, false}, Case{world_flag::Solo, std::nullopt, true}}) {
        LessonSeams lessons;
        Simulation s(things, entryOptions(&lessons, c.flags));
        s.loadMap(townMap().build(), "town");
        ServerObject& player = addPlayer(s, 100, 100);
        const std::uint32_t id = player.id;
        give(s, player, "Glyph");
        give(s, player, "Potion");
        give(s, player, "Glyph");
        player.playerData->scores[0] = 12;
        player.playerData->deaths = 3;
        player.playerData->trapCount = 7;
        s.changeMap(nextMap({}).build(), "keep", "");
        const std::uint32_t now = s.idRemap.at(id);
        const ServerObject& after = s.world->objects.at(now);
        EXPECT_EQ(after.playerData->trapCount, c.glyphs.value_or(7)) << c.flags;
        EXPECT_EQ(after.playerData->scores[0], c.reset ? 0u : 12u) << c.flags;
        EXPECT_EQ(after.playerData->deaths, c.reset ? 0u : 3u) << c.flags;
        const std::vector<std::uint32_t> reported =
            c.reset ? std::vector<std::uint32_t>{0, 0} : std::vector<std::uint32_t>{};
        EXPECT_EQ(lessons.reported, reported) << c.flags;
    }
}

TEST_F(MapChangeTest, QueuedMessagesGoFirstAndTheScriptTimerNumbersGoOn) {
    addPlayer(sim, 100, 100);
    w().queueMessage({0x11}, 1, 0);
    const std::uint32_t timers = sim.scriptHost->nextTimerId();
    sim.changeMap(nextMap({}).build(), "keep", "");
    ASSERT_FALSE(w().clientMessages.empty());
    EXPECT_EQ(w().clientMessages[0].bytes, (std::vector<std::uint8_t>{0x11}));
    EXPECT_EQ(sim.scriptHost->nextTimerId(), timers);
    EXPECT_EQ(sim.runMapEntry, 1);
    EXPECT_EQ(sim.runMapInitialize, 1);
    // After a plain load the change's table is empty again.
    sim.loadMap(nextMap({}).build(), "fresh");
    EXPECT_TRUE(sim.idRemap.empty());
}

} // namespace
} // namespace qor::server

namespace qor::server {
namespace {

TEST_F(MapChangeTest, ObjectsMadeAsTheMapIsLeftKeepTheirScriptIdsApart) {
    ServerObject& player = addPlayer(sim, 100, 100);
    const std::uint32_t playerId = player.id;
    std::vector<std::uint32_t> made;
    seams.onEvent = [&](std::string_view e) {
        if (e != "MapExit")
            return;
        World& old = *sim.world;
        for (int i = 0; i < 3; ++i) {
            ServerObject& item = *old.spawnObject(things, "Potion", 0, 100, 100);
            item.holderId = playerId;
            old.objects.at(playerId).inventory.push_back(item.id);
            made.push_back(item.id);
        }
    };
    sim.changeMap(nextMap({1, 2, 3}).build(), "keep", "");
    std::map<std::uint32_t, int> uses;
    for (const auto& [id, o] : w().objects)
        if (o.scriptId != 0)
            ++uses[o.scriptId];
    ASSERT_EQ(made.size(), 3u);
    for (std::uint32_t id : made) {
        const std::uint32_t script = w().objects.at(sim.idRemap.at(id)).scriptId;
        EXPECT_EQ(uses[script], 1) << script;
    }
}

TEST_F(MapChangeTest, AnArenaChangeStartsTheModesTimeLimit) {
    struct Case {
        std::uint32_t flags;
        std::uint32_t minutes;
    };
    for (Case c : {Case{world_flag::Arena | world_flag::Deathmatch, 3}, Case{world_flag::Arena | world_flag::Quest, 7},
                   Case{world_flag::Arena | world_flag::Elimination, 0}}) {
        auto options = entryOptions(&seams, c.flags);
        options.timeLimits = {3, 0, 5, 0, 0, 7};
        Simulation s(things, options);
        s.loadMap(townMap().build(), "town");
        s.run(10);
        const std::uint32_t frame = s.stepDivider.frame;
        s.changeMap(nextMap({}).build(), "keep", "");
        EXPECT_EQ(s.world->timeLimitEnd, frame + c.minutes * 1800) << c.flags;
    }
}

TEST_F(MapChangeTest, APlayerPlacedOnTheNextMapIsPlacedWhole) {
    // In an arena game his client forgets what it drew of the last map; in
    // any game his view goes where he stands.
    for (const std::uint32_t flags : {world_flag::Arena | world_flag::Deathmatch, 0u}) {
        SCOPED_TRACE(flags);
        Simulation s(things, entryOptions(&seams, flags));
        s.loadMap(townMap().build(), "town");
        ServerObject& player = addPlayer(s, 100, 100);
        player.playerData->viewX = player.playerData->viewY = 1;
        const std::uint32_t id = player.id;
        s.run(3);
        s.changeMap(nextMap({}).build(), "keep", "");
        const ServerObject& after = s.world->objects.at(s.idRemap.at(id));
        EXPECT_EQ(after.playerData->viewX, after.x);
        EXPECT_EQ(after.playerData->viewY, after.y);
        EXPECT_EQ(s.world->changeFrame, s.stepDivider.frame + 1);
        std::size_t forgets = 0;
        for (const OutgoingMessage& m : s.world->clientMessages)
            if (!m.bytes.empty() && m.bytes[0] == 0xEA && m.target == after.id)
                ++forgets;
        const bool arena = (flags & world_flag::Arena) != 0;
        EXPECT_EQ(forgets != 0, arena);
        EXPECT_EQ(!s.world->forgetQueue.empty(), arena);
    }
}

TEST_F(MapChangeTest, LiftedLimitsStartNoTimeLimitOnTheNextMap) {
    auto options = entryOptions(&seams, world_flag::Arena | world_flag::Deathmatch);
    options.timeLimits = {3, 0, 0, 0, 0, 0};
    Simulation s(things, options);
    s.loadMap(townMap().build(), "town");
    s.world->limitsOff = 1;
    s.run(10);
    const std::uint32_t frame = s.stepDivider.frame;
    s.changeMap(nextMap({}).build(), "keep", "");
    EXPECT_EQ(s.world->limitsOff, 1);
    EXPECT_EQ(s.world->timeLimitEnd, frame);
}

TEST_F(MapChangeTest, TheClassScalesOfTheGameGoAlongToTheNextMap) {
    // A quest triples its players' health at its start and keeps it so on
    // every map it moves through.
    w().healthPotionScale = {3, 3, 3};
    w().manaPotionScale = {1, 3, 3};
    w().strengthScale = {2, 1, 1};
    w().speedScale = {1, 1, 0.5f};
    w().arenaUsesProgress = 1;
    sim.run(3);
    sim.changeMap(nextMap({}).build(), "keep", "");
    EXPECT_EQ(w().healthPotionScale, (std::array<float, 3>{3, 3, 3}));
    EXPECT_EQ(w().manaPotionScale, (std::array<float, 3>{1, 3, 3}));
    EXPECT_EQ(w().strengthScale, (std::array<float, 3>{2, 1, 1}));
    EXPECT_EQ(w().speedScale, (std::array<float, 3>{1, 1, 0.5f}));
    EXPECT_EQ(w().arenaUsesProgress, 1);
    // A first load of a game starts from the plain scales.
    sim.loadMap(townMap().build(), "town");
    EXPECT_EQ(w().healthPotionScale, (std::array<float, 3>{1, 1, 1}));
}

TEST_F(MapChangeTest, TheRoundingModeComesBackAlsoWhenTheChangeFails) {
    ASSERT_EQ(std::fesetround(FE_TONEAREST), 0);
    qor::map::MapFile bad = nextMap({1}).build();
    for (auto& s : bad.sections)
        if (s.name == "ObjectData")
            s.data.resize(2);
    EXPECT_THROW(sim.changeMap(bad, "broken", ""), qor::FormatError);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    sim.changeMap(nextMap({}).build(), "keep", "");
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

} // namespace
} // namespace qor::server

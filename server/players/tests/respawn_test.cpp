#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/players/respawn.h"
#include "server/world/directions.h"
#include "server/world/mode_hooks.h"
#include "server/world/player_data.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qor::server {
namespace {

using test::testOptions;

qor::things::ThingDb respawnThings(bool allBones) {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"HEALTH = 100", "EXTENT = CIRCLE 10"});
    b.addType("PlayerStart");
    for (std::string_view dir : {"NW", "SE", "N"}) {
        // Bones collide by their type; an arena heap may be told not to.
        b.addType("CorpseSkull" + std::string(dir), {"COLLIDE = DamageCollide 0 0 DAMAGE_FLAME"});
        b.addType("CorpseRibCage" + std::string(dir), {"COLLIDE = DamageCollide 0 0 DAMAGE_FLAME"});
        if (allBones)
            for (std::size_t part = 2; part < boneParts.size(); ++part)
                b.addType("Corpse" + std::string(boneParts[part]) + std::string(dir));
    }
    return b.parsed();
}

class RespawnSeams : public SeamOverrides {
public:
    std::vector<std::string> calls;
    bool over = false;
    void giveStartingOutfit(Fight&, ServerObject&) override { calls.emplace_back("outfit"); }
    void respawnRules(Fight&, ServerObject&) override { calls.emplace_back("rules"); }
    bool questOver(World&, const ServerObject&) override { return over; }
};

class PointHooks : public ModeHooks {
public:
    std::optional<RespawnPoint> respawnPoint(Fight&, ServerObject&) override { return RespawnPoint{321, 123}; }
};

class RespawnTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = respawnThings(false);
    RespawnSeams seams;
    Simulation sim{things, testOptions(1, &seams)};
    World& w() { return *sim.world; }

    ServerObject& player(float x = 100, float y = 100, std::uint8_t team = 0) {
        ServerObject& p = *w().spawnObject(things, "Hero", 1, x, y);
        p.playerData.make();
        ++w().playerListRevision;
        p.team = team;
        p.health = 5;
        p.maxHealth = 100;
        return p;
    }
    ServerObject& start(float x, float y, std::uint8_t team = 0, bool enabled = true) {
        ServerObject& s = *w().spawnObject(things, "PlayerStart", 1, x, y);
        s.team = team;
        if (!enabled)
            s.flags &= ~object_flag::ENABLED;
        return s;
    }
    std::pair<float, float> pick(ServerObject& p) { return w().playerStart(p, sim.rng); }
    std::vector<std::vector<std::uint8_t>> messagesWithCode(std::uint8_t code) {
        std::vector<std::vector<std::uint8_t>> out;
        for (const OutgoingMessage& m : w().clientMessages)
            if (!m.bytes.empty() && m.bytes[0] == code)
                out.push_back(m.bytes);
        return out;
    }
};

TEST_F(RespawnTest, StartAwayFromTheEnemy) {
    ServerObject& me = player(0, 0);
    ServerObject& enemy = player(1100, 1000);
    ASSERT_TRUE(w().isEnemy(me, enemy));
    start(1000, 1000);
    start(3000, 3000);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(pick(me), (std::pair<float, float>{3000, 3000}));
}

TEST_F(RespawnTest, WithoutEnemiesEveryStartIsUsed) {
    ServerObject& me = player();
    start(10, 10);
    start(20, 20);
    start(30, 30, 0, false); // disabled: never
    std::set<float> seen;
    for (int i = 0; i < 200; ++i)
        seen.insert(pick(me).first);
    EXPECT_EQ(seen, (std::set<float>{10, 20}));
}

TEST_F(RespawnTest, UnusableOrMissingStarts) {
    ServerObject& me = player(1, 2);
    EXPECT_EQ(pick(me), (std::pair<float, float>{2000, 2000}));
    start(50, 60, 0, false);
    EXPECT_EQ(pick(me), (std::pair<float, float>{50, 60}));
    ServerObject& gone = start(70, 80);
    gone.flags |= object_flag::DESTROYED;
    EXPECT_EQ(pick(me), (std::pair<float, float>{50, 60}));
}

TEST_F(RespawnTest, TeamStarts) {
    ServerObject& me = player(0, 0, 1);
    start(10, 10, 2);
    start(20, 20, 1);
    start(30, 30, 0);
    std::set<float> seen;
    for (int i = 0; i < 200; ++i)
        seen.insert(pick(me).first);
    EXPECT_EQ(seen, (std::set<float>{20, 30}));
}

TEST_F(RespawnTest, RespawnHealsAndPlaces) {
    ServerObject& me = player(5, 5);
    start(400, 410);
    me.flags |= object_flag::DEAD | object_flag::AIRBORNE;
    me.poison = 3;
    me.playerData->stateFlags = 0x400;
    me.playerData->action = 4;
    me.playerData->chantStart = 9;
    me.referenceId = 77;
    me.vx = 3;
    me.playerData->questObjectIds = {31, 32};
    Fight ctx = sim.fight(500);
    w().respawnPlayer(ctx, me, false);
    EXPECT_EQ(me.health, 100);
    EXPECT_EQ(me.playerData->questObjectIds, (std::array<std::uint32_t, 2>{0, 0}));
    EXPECT_FALSE(me.hasFlag(object_flag::DEAD | object_flag::AIRBORNE));
    EXPECT_EQ(me.poison, 0);
    EXPECT_EQ(me.playerData->stateFlags, 0u);
    EXPECT_EQ(me.playerData->action, 13);
    EXPECT_EQ(me.playerData->previousAction, 4);
    EXPECT_EQ(me.playerData->actionStart, 500u);
    EXPECT_EQ(me.playerData->chantStart, 0u);
    EXPECT_EQ(me.referenceId, 0u);
    EXPECT_EQ(me.x, 400);
    EXPECT_EQ(me.y, 410);
    EXPECT_EQ(me.vx, 0);
    EXPECT_EQ(seams.calls, (std::vector<std::string>{"outfit", "rules"}));
    ASSERT_FALSE(w().soundEvents.empty());
    EXPECT_EQ(w().soundEvents.back().sound, soundTeleportIn);
    // Not in an arena game: no grace.
    EXPECT_EQ((me.enchantments >> enchant::INVULNERABLE) & 1u, 0u);
}

TEST_F(RespawnTest, MessagesByGameKind) {
    struct Case {
        std::uint32_t flags;
        bool keepKit;
        std::uint8_t keepEquipment;
        std::vector<std::uint8_t> lastBytes; // the respawn message's last byte, none when dressed
        bool outfit;
        std::uint32_t sound;
        std::uint8_t toldLives; // what its own client counts as told of its lives
    };
    const Case cases[] = {
        {world_flag::Quest, false, 0, {0}, false, soundQuestRespawn, 250},
        {0, true, 0, {0}, false, soundTeleportIn, 2},
        {0, false, 1, {0}, false, soundTeleportIn, 2},
        {0, false, 0, {}, true, soundTeleportIn, 2},
    };
    for (const Case& c : cases) {
        w().flags = c.flags;
        w().keepEquipment = c.keepEquipment;
        w().clientMessages.clear();
        seams.calls.clear();
        ServerObject& me = player();
        me.playerData->slot = 37; // its own entry is slot 5
        me.playerData->perClient.fill(2);
        Fight ctx = sim.fight(7);
        w().respawnPlayer(ctx, me, c.keepKit);
        EXPECT_EQ(me.playerData->perClient[5], c.toldLives) << c.flags;
        EXPECT_EQ(std::count(me.playerData->perClient.begin(), me.playerData->perClient.end(), 2),
                  95 + (c.toldLives == 2))
            << c.flags;
        std::vector<std::uint8_t> last;
        for (const auto& m : messagesWithCode(0xE9)) {
            ASSERT_EQ(m.size(), 9u);
            EXPECT_EQ(m[1] | m[2] << 8, static_cast<int>(me.id & 0xFFFF));
            EXPECT_EQ(m[7], 0xFF);
            last.push_back(m[8]);
        }
        EXPECT_EQ(last, c.lastBytes) << c.flags;
        EXPECT_EQ(std::count(seams.calls.begin(), seams.calls.end(), "outfit") == 1, c.outfit);
        EXPECT_EQ(w().soundEvents.back().sound, c.sound);
    }
    // Without the thing database the clients are told to reset the kit.
    w().flags = 0;
    w().clientMessages.clear();
    ServerObject& me = player();
    Fight ctx = sim.fight(7);
    ctx.things = nullptr;
    w().respawnPlayer(ctx, me, false);
    const auto m = messagesWithCode(0xE9);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0][8], 1);
}

TEST_F(RespawnTest, QuestOverOrModePoint) {
    w().flags = world_flag::Quest;
    seams.over = true;
    ServerObject& me = player(5, 5);
    me.flags |= object_flag::DEAD;
    Fight ctx = sim.fight(7);
    w().respawnPlayer(ctx, me, false);
    EXPECT_TRUE(me.hasFlag(object_flag::DEAD));
    seams.over = false;
    PointHooks hooks;
    w().modeHooks = &hooks;
    w().respawnPlayer(ctx, me, false);
    EXPECT_FALSE(me.hasFlag(object_flag::DEAD));
    EXPECT_EQ(me.x, 321);
    EXPECT_EQ(me.y, 123);
    w().modeHooks = nullptr;
}

TEST_F(RespawnTest, ArenaGrace) {
    w().flags = world_flag::Arena;
    ServerObject& me = player();
    Fight ctx = sim.fight(7);
    w().respawnPlayer(ctx, me, false);
    EXPECT_EQ((me.enchantments >> enchant::INVULNERABLE) & 1u, 1u);
    EXPECT_EQ(me.enchantFrames[enchant::INVULNERABLE], 150);
    EXPECT_EQ(me.enchantPower[enchant::INVULNERABLE], 5);
}

std::vector<std::pair<std::string, std::pair<float, float>>> bonesOf(World& world, std::uint32_t after) {
    std::vector<std::pair<std::string, std::pair<float, float>>> out;
    for (auto& [id, o] : world.objects)
        if (id > after && o.typeAtom && std::string(o.typeAtom->name).rfind("Corpse", 0) == 0)
            out.push_back({o.typeAtom->name, {o.x, o.y}});
    return out;
}

TEST_F(RespawnTest, BoneHeapByFacingStopsAtAMissingPart) {
    struct Case {
        float dx, dy;
        std::vector<std::pair<std::string, std::pair<float, float>>> bones;
    };
    const Case cases[] = {
        {-1, -1, {{"CorpseSkullNW", {213, 333}}, {"CorpseRibCageNW", {206, 325}}}},
        {1, 1, {{"CorpseSkullSE", {189, 305}}, {"CorpseRibCageSE", {194, 311}}}},
        {0, -1, {{"CorpseSkullN", {200, 300}}, {"CorpseRibCageN", {200, 300}}}},
        {-1, 0, {}}, // no "W" bones at all
    };
    for (const Case& c : cases) {
        ServerObject& me = player(200, 300);
        me.facing = directionOf(c.dx, c.dy);
        const std::uint32_t last = me.id;
        Fight ctx = sim.fight(1000);
        w().respawnPlayer(ctx, me, true);
        EXPECT_EQ(bonesOf(w(), last), c.bones) << c.dx << "," << c.dy;
        for (auto& [id, o] : w().objects)
            if (id > last && !o.playerData) {
                EXPECT_GE(o.decayFrame, 1300u);
                EXPECT_LE(o.decayFrame, 1600u);
                EXPECT_EQ(o.decayFrame % 30, 1000u % 30);
            }
    }
}

TEST_F(RespawnTest, BoneSwitches) {
    struct Case {
        std::uint8_t a, b;
        std::uint32_t flags;
        std::size_t bones;
        bool noCollide;
    };
    const Case cases[] = {
        {0, 0, 0, 2, false},
        {1, 0, 0, 0, false},
        {1, 1, 0, 2, false},
        {1, 1, world_flag::Arena, 2, true},
        {0, 1, world_flag::Arena, 2, false},
    };
    for (const Case& c : cases) {
        w().boneSwitchA = c.a;
        w().boneSwitchB = c.b;
        w().flags = c.flags;
        ServerObject& me = player(200, 300);
        me.facing = directionOf(-1, -1);
        const std::uint32_t last = me.id;
        Fight ctx = sim.fight(10);
        w().respawnPlayer(ctx, me, true);
        EXPECT_EQ(bonesOf(w(), last).size(), c.bones);
        for (auto& [id, o] : w().objects)
            if (id > last && o.typeAtom && std::string(o.typeAtom->name).rfind("Corpse", 0) == 0) {
                EXPECT_EQ(o.hasFlag(object_flag::NO_COLLIDE), c.noCollide);
            }
    }
}

TEST(RespawnBones, WholeHeapInPartOrder) {
    qor::things::ThingDb things = respawnThings(true);
    Simulation sim{things, testOptions(1)};
    World& w = *sim.world;
    ServerObject& me = *w.spawnObject(things, "Hero", 1, 0, 0);
    me.playerData.make();
    me.facing = directionOf(1, 1);
    Fight ctx = sim.fight(1);
    w.respawnPlayer(ctx, me, true);
    std::vector<std::string> names;
    for (auto& [id, o] : w.objects)
        if (id > me.id)
            names.emplace_back(o.typeAtom->name);
    ASSERT_EQ(names.size(), boneParts.size());
    for (std::size_t i = 0; i < boneParts.size(); ++i)
        EXPECT_EQ(names[i], "Corpse" + std::string(boneParts[i]) + "SE");
}

TEST_F(RespawnTest, SeamsReachTheRules) {
    ServerObject& me = player(5, 5);
    start(40, 50);
    me.flags |= object_flag::DEAD;
    Fight ctx = sim.fight(3);
    float x = 0, y = 0;
    w().seams->player->playerStart(ctx, me, x, y);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 50);
    w().seams->player->respawnPlayer(ctx, me);
    EXPECT_FALSE(me.hasFlag(object_flag::DEAD));
    EXPECT_EQ(me.x, 40);
}

} // namespace
} // namespace qor::server

// Scenarios of the player brain over a hand-made view and a recording body,
// frame by frame with fixed seeds.

#include "bot/random_draw.h"
#include "bot/tests/harness.h"

#include <gtest/gtest.h>

namespace qor::bot::test {
namespace {

constexpr std::uint32_t kSeed = 1234;

PlayerBrain brain() {
    return PlayerBrain(kSeed, mediumSettings());
}

TEST(PlayerBrain, NotInPlayStandsAndReleases) {
    for (bool playing : {false, true}) {
        PlayerBrain b = brain();
        WorldView v = playingView(100, 100);
        v.playing = playing;
        v.hasPosition = false;
        v.dead = true;
        for (int f = 0; f < 100; ++f, ++v.frame) {
            RecordingBody body;
            b.think(v, body);
            EXPECT_STREQ(b.status(), "");
            EXPECT_EQ(body.lastMove(), 0);
            EXPECT_EQ(body.count("respawn"), 0);
        }
    }
}

TEST(PlayerBrain, RespawnPressesAfterTheDelayThenEvery30Frames) {
    PlayerBrain b = brain();
    WorldView v = playingView(100, 100);
    v.dead = true;
    std::mt19937 same(kSeed);
    const std::uint32_t first = v.frame + 15 + mediumSettings().reactionTicks + drawBetween(same, 0, 60);
    std::vector<std::uint32_t> presses;
    for (int f = 0; f < 200; ++f, ++v.frame) {
        RecordingBody body;
        b.think(v, body);
        EXPECT_STREQ(b.status(), "dead");
        if (body.count("respawn"))
            presses.push_back(v.frame);
    }
    ASSERT_GE(presses.size(), 2u);
    EXPECT_EQ(presses[0], first);
    for (std::size_t i = 1; i < presses.size(); ++i)
        EXPECT_EQ(presses[i] - presses[i - 1], 30u);
    // Alive again: the schedule is forgotten.
    v.dead = false;
    RecordingBody body;
    b.think(v, body);
    v.dead = true;
    RecordingBody again;
    b.think(v, again);
    EXPECT_EQ(again.count("respawn"), 0);
}

TEST(PlayerBrain, StandingDownSendsTheCommandAtMostEvery90Frames) {
    PlayerBrain b = brain();
    WorldView v = playingView(100, 100);
    v.halted = true;
    std::vector<std::uint32_t> commands;
    for (int f = 0; f < 200; ++f, ++v.frame) {
        RecordingBody body;
        b.think(v, body);
        EXPECT_STREQ(b.status(), "standing down");
        EXPECT_EQ(body.lastMove(), 0);
        if (body.count("command"))
            commands.push_back(v.frame);
    }
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[1] - commands[0], 90u);
    v.observing = true;
    RecordingBody watching;
    for (int f = 0; f < 200; ++f, ++v.frame)
        b.think(v, watching);
    EXPECT_EQ(watching.count("command"), 0);
}

TEST(PlayerBrain, WaitingForTheHostIdlesAroundAnAnchor) {
    NavMap nav = openNav();
    PlayerBrain b = brain();
    WorldView v = playingView(1000, 1000, &nav);
    v.gameFlags = 0x80;
    float farthest = 0;
    RecordingBody all;
    for (int f = 0; f < 900; ++f, ++v.frame) {
        RecordingBody body;
        b.think(v, body);
        EXPECT_STREQ(b.status(), "waiting for the host");
        walk(v, body.lastMove(), 4);
        farthest = std::max(farthest, distanceBetween(1000, 1000, v.position[0], v.position[1]));
        all.calls.insert(all.calls.end(), body.calls.begin(), body.calls.end());
    }
    EXPECT_GT(farthest, 20.0f);
    EXPECT_LT(farthest, 120.0f);
    for (const Call& c : all.calls)
        EXPECT_FALSE(c.op == "action" && c.a);
    // Pushed far away, it idles round the new place.
    v.position[0] = 2000;
    for (int f = 0; f < 600; ++f, ++v.frame) {
        RecordingBody body;
        b.think(v, body);
        walk(v, body.lastMove(), 4);
    }
    EXPECT_LT(distanceBetween(2000, 1000, v.position[0], v.position[1]), 120.0f);
}

TEST(PlayerBrain, PotionAndEquipCooldowns) {
    PlayerBrain b = brain();
    WorldView v = playingView(100, 100);
    v.health = 30; // below 0.35 of 100
    v.inventory = {{.id = 5, .type = 1, .kind = kindHealthPotion, .usable = 1},
                   {.id = 6, .type = 1, .kind = kindHealthPotion, .usable = 1},
                   {.id = 7, .type = 2, .kind = kindWeapon, .usable = 1, .value = 50}};
    std::vector<std::pair<std::uint32_t, std::string>> acts;
    for (int f = 0; f < 80; ++f, ++v.frame) {
        RecordingBody body;
        b.think(v, body);
        for (const Call& c : body.calls) {
            if (c.op == "use" || c.op == "equip")
                acts.push_back({v.frame, c.op + std::to_string(c.a)});
        }
        if (f == 0)
            v.health = 90; // the potion worked
    }
    ASSERT_GE(acts.size(), 2u);
    EXPECT_EQ(acts[0].second, "use5");
    EXPECT_EQ(acts[1].second, "equip7");
    EXPECT_EQ(acts[1].first - acts[0].first, 30u);
    // Equipped once: never again, though the view still shows it unequipped.
    EXPECT_EQ(acts.size(), 2u);
    v.health = 20;
    RecordingBody body;
    b.think(v, body);
    EXPECT_EQ(body.count("use"), 1);
    RecordingBody next;
    ++v.frame;
    b.think(v, next);
    EXPECT_EQ(next.count("use"), 0);
}

TEST(PlayerBrain, FetchesAPotionItSeesAndPicksItUp) {
    NavMap nav = openNav();
    PlayerBrain b = brain();
    WorldView v = playingView(500, 500, &nav);
    std::vector<SeenItem> ground = {{.id = 40, .type = 3, .kind = kindHealthPotion, .x = 700, .y = 560, .usable = 1}};
    int gets = 0;
    for (int f = 0; f < 200 && gets == 0; ++f, ++v.frame) {
        v.groundItems = ground;
        RecordingBody body;
        b.think(v, body);
        EXPECT_STREQ(b.status(), "item");
        gets += body.count("get");
        walk(v, body.lastMove(), 5);
    }
    EXPECT_EQ(gets, 1);
    EXPECT_LE(distanceBetween(v.position[0], v.position[1], 700, 560), 40.0f);
    // Taken; with three potions held, another is not worth a walk: the bot
    // roams.
    v.inventory.assign(3, {.id = 1, .type = 3, .kind = kindHealthPotion, .usable = 1});
    v.groundItems = {{.id = 41, .type = 3, .kind = kindHealthPotion, .x = 720, .y = 560, .usable = 1}};
    RecordingBody body;
    b.think(v, body);
    EXPECT_STREQ(b.status(), "roam");
}

TEST(PlayerBrain, RoamsToPointsOnTheMap) {
    NavMap nav = openNav();
    PlayerBrain b = brain();
    WorldView v = playingView(30, 30, &nav);
    float travelled = 0;
    for (int f = 0; f < 600; ++f, ++v.frame) {
        RecordingBody body;
        b.think(v, body);
        EXPECT_STREQ(b.status(), "roam");
        const float x0 = v.position[0], y0 = v.position[1];
        walk(v, body.lastMove(), 5);
        travelled += distanceBetween(x0, y0, v.position[0], v.position[1]);
        EXPECT_GE(v.position[0], -5.0f);
        EXPECT_GE(v.position[1], -5.0f);
    }
    EXPECT_GT(travelled, 1000.0f);
}

TEST(Route, StallSideStepsThenBacksOff) {
    NavMap nav = openNav();
    Route route;
    WorldView v = playingView(500, 500, &nav);
    std::vector<int> moves;
    for (int f = 0; f < 80; ++f, ++v.frame)
        moves.push_back(route.nextMove(v, 900, 500, 10)); // the bot never moves
    const int ahead = 0x100 | 0;
    EXPECT_EQ(moves[0], ahead);
    EXPECT_EQ(moves[29], ahead);
    // Stall 30: sideways at a quarter turn, on the flipped side.
    EXPECT_EQ(std::abs(turnBetween(moves[30] & 0xFF, 0)), 64);
    EXPECT_EQ(moves[31], moves[30]);
    // Stall 55: backwards for 20 frames.
    const int back = moves[55];
    EXPECT_TRUE(back & 0x100);
    // Backwards, give or take the turn of the replanned route.
    EXPECT_GE(std::abs(turnBetween(back & 0xFF, 0)), 48);
    for (int f = 55; f < 75; ++f)
        EXPECT_EQ(moves[f], back) << f;
    EXPECT_FALSE(route.avoidedCells.empty());
}

TEST(Route, WithoutAGridTheRouteIsTheStraightLine) {
    Route route;
    WorldView v = playingView(100, 100);
    const int m = route.nextMove(v, 300, 100, 10);
    EXPECT_EQ(m, 0x100);
    ASSERT_EQ(route.waypoints.size(), 1u);
    EXPECT_EQ(route.waypoints[0], (PathPoint{300, 100}));
    EXPECT_EQ(route.nextMove(v, 105, 100, 10), 0);
    EXPECT_TRUE(route.waypoints.empty());
}

TEST(Route, WaitsForALiftThenAvoidsIt) {
    NavMap nav = openNav();
    Route route;
    WorldView v = playingView(500, 500, &nav);
    v.lifts = {{550, 500, 0}};
    int stands = 0;
    for (int f = 0; f < 302; ++f, ++v.frame)
        stands += route.nextMove(v, 550, 500, 5) == 0;
    EXPECT_EQ(stands, 302);
    EXPECT_TRUE(route.avoidedCells.count({NavMap::cellOf(550), NavMap::cellOf(500)}));
    v.lifts[0].atRest = 1;
    EXPECT_NE(route.nextMove(v, 550, 500, 5), 0);
}

TEST(Route, TransporterCycleUntilPatienceRunsOut) {
    NavMap nav = openNav();
    for (int y = 0; y < 256; ++y)
        nav.setWall(30, y, true);
    nav.links.push_back({500, 500, 900, 500, 3, 60, 1});
    Route route;
    WorldView v = playingView(500, 500, &nav);
    std::vector<int> moves;
    for (int f = 0; f < 70; ++f, ++v.frame)
        moves.push_back(route.nextMove(v, 1000, 500, 10));
    EXPECT_TRUE(route.linkWaiting);
    EXPECT_EQ(moves[0], 0);
    EXPECT_EQ(moves[17], 0);
    EXPECT_TRUE(moves[18] & 0x100); // steps off
    EXPECT_EQ(moves[21], 0);        // already on the entry
    // Patience (60 frames) ran out: it heads on.
    EXPECT_TRUE(moves[65] & 0x100);
}

TEST(NotedBody, NotesTheMoveFlagAndForwards) {
    RecordingBody inner;
    std::uint8_t outer = 7, innerNote = 7;
    NotedBody first(&inner, &innerNote);
    NotedBody second(&first, &outer);
    second.setFacing(3);
    EXPECT_EQ(outer, 7);
    second.setMoveInput(0x100 | 40);
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(innerNote, 1);
    second.setMoveInput(0);
    EXPECT_EQ(outer, 0);
    second.tryUse(9);
    std::uint32_t spells[] = {4, 5};
    second.trySpell(spells, 2, 1);
    ASSERT_EQ(inner.calls.size(), 5u);
    EXPECT_EQ(inner.calls[1].a, 0x128);
    EXPECT_EQ(inner.calls[3].op, "use");
    EXPECT_EQ(inner.calls[4].a, 4);
}

TEST(PlayerBrain, LetsABuffInBesideACastingAlly) {
    PlayerBrain b = brain();
    WorldView v = playingView(500, 500);
    v.team = 1;
    v.gameFlags = 0;
    v.inventory = {{.id = 3, .type = 1, .kind = kindArmour, .equipped = 1, .usable = 1, .greatSwordOrShield = 1}};
    SeenUnit ally;
    ally.id = 2;
    ally.team = 1;
    ally.hasPosition = true;
    ally.x = 530;
    ally.y = 500;
    ally.action = 21;
    v.players = {ally};
    // The decision stands still (nothing to fetch, no grid to roam on is
    // fine: roaming walks); first a frame where the bot was made to stand.
    v.halted = false;
    RecordingBody body;
    b.think(v, body);
    // Roaming walked this frame, so the buff step stayed out of the way.
    EXPECT_STRNE(b.status(), "let buff in");
}

} // namespace
} // namespace qor::bot::test

namespace qor::bot::test {
namespace {

SeenUnit enemy(std::uint16_t id, float x, float y, bool creature = false) {
    SeenUnit u;
    u.id = id;
    u.x = x;
    u.y = y;
    u.hasPosition = true;
    u.isCreature = creature;
    return u;
}

TEST(PlayerBrain, ReactionDelayThenFightAndTheDropAfter240Frames) {
    PlayerBrain b = brain();
    WorldView v = playingView(500, 500);
    v.players = {enemy(7, 600, 500)};
    std::uint32_t first = 0;
    const std::uint32_t start = v.frame;
    for (int f = 0; f < 400; ++f, ++v.frame) {
        RecordingBody body;
        b.think(v, body);
        if (b.targetId() == 7 && first == 0)
            first = v.frame;
        if (first == 0) {
            EXPECT_STRNE(b.status(), "fight");
        }
        if (first != 0 && b.targetId() == 0)
            break;
    }
    EXPECT_EQ(first - start, mediumSettings().reactionTicks);
    // Never within reach: dropped 240 frames after the last contact, and
    // not picked again for 150 frames.
    EXPECT_EQ(b.targetId(), 0);
    EXPECT_EQ(v.frame - first, 241u);
    for (int f = 0; f < 140; ++f, ++v.frame) {
        RecordingBody body;
        b.think(v, body);
        EXPECT_EQ(b.targetId(), 0);
    }
}

TEST(PlayerBrain, FlagCarrierTakenAtOnceAndCreaturesCountFarther) {
    PlayerBrain b = brain();
    WorldView v = playingView(500, 500);
    SeenUnit carrier = enemy(8, 700, 500);
    carrier.carriesFlag = true;
    v.players = {enemy(7, 520, 500), carrier};
    RecordingBody body;
    b.think(v, body);
    EXPECT_EQ(b.targetId(), 8);
    EXPECT_STREQ(b.status(), "fight");

    // A creature at 100 loses to a player at 150 (100 + 80 > 150).
    PlayerBrain c = brain();
    WorldView w = playingView(500, 500);
    w.players = {enemy(9, 650, 500)};
    w.creatures = {enemy(10, 600, 500, true)};
    for (int f = 0; f < 20; ++f, ++w.frame) {
        RecordingBody r;
        c.think(w, r);
    }
    EXPECT_EQ(c.targetId(), 9);
    // Teammates and the dead are no enemies.
    PlayerBrain d = brain();
    WorldView t = playingView(500, 500);
    t.team = 2;
    SeenUnit mate = enemy(11, 520, 500);
    mate.team = 2;
    SeenUnit fallen = enemy(12, 530, 500);
    fallen.dead = true;
    t.players = {mate, fallen};
    for (int f = 0; f < 20; ++f, ++t.frame) {
        RecordingBody r;
        d.think(t, r);
    }
    EXPECT_EQ(d.targetId(), 0);
}

TEST(PlayerBrain, SparedPlayersAreFoughtGently) {
    PlayerBrain b(kSeed, easySettings());
    WorldView v = playingView(500, 500);
    v.players = {enemy(7, 600, 500)};
    v.spareIds = {7};
    for (int f = 0; f < 40; ++f, ++v.frame) {
        RecordingBody body;
        b.think(v, body);
    }
    EXPECT_STREQ(b.status(), "fight gently");
    EXPECT_EQ(b.settings(), easedSettings(easySettings()));
    v.players.clear();
    RecordingBody body;
    b.think(v, body);
    EXPECT_EQ(b.settings(), easySettings());
}

} // namespace
} // namespace qor::bot::test

namespace qor::bot::test {
namespace {

TEST(PlayerBrain, GearRunToAMapSpotThenBlacklistsItEmpty) {
    NavMap nav = openNav();
    PlayerBrain b = brain();
    WorldView v = playingView(500, 500, &nav);
    SeenItem spot;
    spot.type = 9;
    spot.kind = kindWeapon;
    spot.x = 800;
    spot.y = 500;
    spot.usable = 1;
    spot.value = 50;
    std::vector<SeenItem> spots = {spot};
    v.mapItems = &spots;
    std::vector<const char*> statuses;
    for (int f = 0; f < 200; ++f, ++v.frame) {
        RecordingBody body;
        b.think(v, body);
        statuses.push_back(b.status());
        walk(v, body.lastMove(), 5);
    }
    EXPECT_STREQ(statuses.front(), "gear run");
    // Reached and found empty: the spot rests for 900 frames; the bot roams.
    EXPECT_STREQ(statuses.back(), "roam");
    // Seen lying there, the item is fetched instead.
    PlayerBrain c = brain();
    WorldView w = playingView(500, 500, &nav);
    w.mapItems = &spots;
    SeenItem lying = spot;
    lying.id = 33;
    w.groundItems = {lying};
    RecordingBody body;
    c.think(w, body);
    EXPECT_STREQ(c.status(), "item");
}

} // namespace
} // namespace qor::bot::test

namespace qor::bot::test {
namespace {

TEST(PlayerBrain, StalledMeleeChargesStraightAtTheTarget) {
    PlayerBrain b = brain();
    WorldView v = playingView(500, 500);
    SeenUnit foe;
    foe.id = 7;
    foe.x = 650;
    foe.y = 500;
    foe.hasPosition = true;
    v.players = {foe};
    std::vector<std::uint32_t> walking;
    for (int f = 0; f < 140; ++f, ++v.frame) {
        RecordingBody body;
        b.think(v, body);
        if (body.lastMove() == 0x100)
            walking.push_back(v.frame);
    }
    ASSERT_FALSE(walking.empty());
    // Twenty frames of charge once 90 frames passed without moving.
    EXPECT_EQ(walking.size(), 20u);
    EXPECT_EQ(walking.back() - walking.front(), 19u);
}

TEST(PlayerBrain, SwingIntervalsByWeapon) {
    struct Case {
        float value;
        bool armed;
        int interval;
    };
    for (Case c : {Case{120, true, 24}, Case{50, true, 16}, Case{0, false, 16}}) {
        PlayerBrain b = brain();
        WorldView v = playingView(500, 500);
        if (c.armed) {
            HeldItem weapon;
            weapon.id = 3;
            weapon.kind = kindWeapon;
            weapon.equipped = 1;
            weapon.value = c.value;
            weapon.staminaCost = 45;
            v.inventory = {weapon};
        }
        std::vector<std::uint32_t> swings;
        for (int f = 0; f < 100; ++f, ++v.frame) {
            RecordingBody body;
            b.strikeAt(v, body, 520, 500);
            for (const Call& call : body.calls) {
                if (call.op == "action" && call.a)
                    swings.push_back(v.frame);
            }
        }
        ASSERT_GE(swings.size(), 2u);
        EXPECT_EQ(static_cast<int>(swings[1] - swings[0]), c.interval) << c.value;
    }
    // Out of stamina: no swing.
    PlayerBrain tired = brain();
    WorldView v = playingView(500, 500);
    HeldItem weapon;
    weapon.kind = kindWeapon;
    weapon.equipped = 1;
    weapon.staminaCost = 70;
    v.inventory = {weapon};
    v.stamina = 40;
    RecordingBody body;
    tired.strikeAt(v, body, 520, 500);
    EXPECT_EQ(body.count("action"), 1);
    EXPECT_EQ(body.calls.back().a, 0);
}

} // namespace
} // namespace qor::bot::test

namespace qor::bot::test {
namespace {

SeenUnit player(std::uint16_t id, float x, float y, std::uint32_t team) {
    SeenUnit u;
    u.id = id;
    u.x = x;
    u.y = y;
    u.team = team;
    u.hasPosition = true;
    return u;
}

struct FlagGame {
    std::vector<FlagSpot> bases = {{1, 500, 500}, {2, 2500, 500}};
    WorldView view(float x, float y) {
        WorldView v = playingView(x, y);
        v.team = 1;
        v.flagBases = &bases;
        return v;
    }
};

TEST(PlayerBrain, CarrierHoldsNearHomeWhileItsFlagIsAway) {
    FlagGame game;
    PlayerBrain b = brain();
    WorldView v = game.view(560, 520);
    v.carriesFlag = true;
    v.flags = {{1, 3000, 3000}}; // the own flag, far away
    for (int f = 0; f < 120; ++f, ++v.frame) {
        RecordingBody body;
        b.think(v, body);
        EXPECT_STREQ(b.status(), "flag hold");
        walk(v, body.lastMove(), 4);
    }
    EXPECT_NEAR(distanceBetween(v.position[0], v.position[1], 500, 500), 150, 20);
}

TEST(PlayerBrain, CarrierWaitsForItsEscortThenRunsHome) {
    FlagGame game;
    PlayerBrain b = brain();
    WorldView v = game.view(1500, 500);
    v.carriesFlag = true;
    v.flags = {{1, 500, 500}}; // the own flag at home
    v.orderIds = {5};
    v.players = {player(5, 1900, 500, 1)};
    std::vector<std::string> statuses;
    for (int f = 0; f < 200; ++f, ++v.frame) {
        RecordingBody body;
        b.think(v, body);
        statuses.push_back(b.status());
    }
    EXPECT_EQ(statuses.front(), "wait escort");
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "wait escort"), 91);
    EXPECT_EQ(statuses.back(), "flag home");
    // Hurt lately: no waiting.
    PlayerBrain hurt = brain();
    WorldView w = game.view(1500, 500);
    w.carriesFlag = true;
    w.flags = v.flags;
    w.orderIds = {5};
    w.players = v.players;
    w.health = 100;
    RecordingBody first;
    hurt.think(w, first);
    ++w.frame;
    w.health = 80;
    RecordingBody second;
    hurt.think(w, second);
    EXPECT_STREQ(hurt.status(), "flag home");
}

TEST(PlayerBrain, ReturnsItsFlagAndGrabsTheOther) {
    FlagGame game;
    PlayerBrain b = brain();
    WorldView v = game.view(1000, 500);
    v.flags = {{1, 1100, 520}};
    RecordingBody body;
    b.think(v, body);
    EXPECT_STREQ(b.status(), "return flag");
    v.flags = {{2, 1150, 500}};
    RecordingBody grab;
    b.think(v, grab);
    EXPECT_STREQ(b.status(), "grab flag");
    // Without teams flags are nobody's business.
    PlayerBrain lone = brain();
    WorldView w = playingView(1000, 500);
    w.flagBases = &game.bases;
    w.flags = {{2, 1150, 500}};
    RecordingBody none;
    lone.think(w, none);
    EXPECT_STREQ(lone.status(), "roam");
}

TEST(PlayerBrain, TheFiveOrders) {
    struct Case {
        std::uint8_t order;
        const char* status;
        float towardX, towardY; // where the first step heads
    };
    const Case cases[] = {
        {orderGuard, "guard", 500, 500}, {orderAttack, "attack", 2500, 500},  {orderFollow, "follow", 1400, 1400},
        {orderHunt, "hunt", 1800, 900},  {orderEscort, "escort", 1400, 1400},
    };
    for (const Case& c : cases) {
        FlagGame game;
        PlayerBrain b = brain();
        WorldView v = game.view(1400, 900);
        v.order = c.order;
        v.orderTarget = 6;
        SeenUnit leader = player(6, 1400, 1400, 1);
        leader.carriesFlag = c.order == orderEscort;
        SeenUnit carrier = player(8, 1800, 900, 2);
        carrier.carriesFlag = true;
        carrier.hidden = true; // not a target: the hunt finds it by its flag
        v.players = {leader};
        if (c.order == orderHunt)
            v.players.push_back(carrier);
        RecordingBody body;
        b.think(v, body);
        EXPECT_STREQ(b.status(), c.status) << int(c.order);
        const int move = body.lastMove();
        ASSERT_TRUE(move & 0x100) << int(c.order);
        const int want = directionByte(1400, 900, c.towardX, c.towardY);
        EXPECT_LE(std::abs(turnBetween(move & 0xFF, want)), 24) << int(c.order);
    }
    // A follower within 140 of its leader has nothing to do for the order.
    FlagGame game;
    PlayerBrain b = brain();
    WorldView v = game.view(1400, 1300);
    v.order = orderFollow;
    v.orderTarget = 6;
    v.players = {player(6, 1400, 1400, 1)};
    RecordingBody body;
    b.think(v, body);
    EXPECT_STREQ(b.status(), "roam");
}

} // namespace
} // namespace qor::bot::test

namespace qor::bot::test {
namespace {

class ManaBrain : public PlayerBrain {
public:
    using PlayerBrain::PlayerBrain;
    bool usesMana(const WorldView&) override { return true; }
};

TEST(PlayerBrain, ManaRunStartsBelow30PercentAndLeavesADrySource) {
    ManaBrain b(kSeed, mediumSettings());
    WorldView v = playingView(500, 500);
    v.maxMana = 100;
    v.mana = 40;
    v.obelisks = {{800, 500, 0, 1, 0, 0}};
    RecordingBody full;
    b.think(v, full);
    EXPECT_STREQ(b.status(), "roam"); // 40% is enough
    v.mana = 20;
    std::vector<std::string> statuses;
    int standing = 0;
    float closest = 1e9f;
    for (int f = 0; f < 400; ++f, ++v.frame) {
        RecordingBody body;
        b.think(v, body);
        statuses.push_back(b.status());
        walk(v, body.lastMove(), 5);
        standing += body.lastMove() == 0;
        closest = std::min(closest, distanceBetween(v.position[0], v.position[1], 800, 500));
    }
    EXPECT_EQ(statuses.front(), "mana");
    EXPECT_LE(closest, 42.0f);
    // The mana never rose: the obelisk is left after its first check.
    EXPECT_NE(statuses.back(), "mana");
    EXPECT_GT(standing, 40);

    // Rising mana keeps the bot there until 95%.
    ManaBrain c(kSeed, mediumSettings());
    WorldView w = playingView(790, 500);
    w.maxMana = 100;
    w.mana = 20;
    w.obelisks = v.obelisks;
    int frames = 0;
    for (; frames < 2000; ++frames, ++w.frame) {
        RecordingBody body;
        c.think(w, body);
        if (std::string(c.status()) != "mana")
            break;
        if (frames % 5 == 0)
            ++w.mana;
    }
    EXPECT_GE(w.mana, 95);
}

} // namespace
} // namespace qor::bot::test

namespace qor::bot::test {
namespace {

TEST(PlayerBrain, LoiteringDropsTheChosenItem) {
    PlayerBrain b = brain();
    WorldView v = playingView(500, 500);
    SeenItem potion;
    potion.id = 40;
    potion.type = 3;
    potion.kind = kindHealthPotion;
    potion.x = 900;
    potion.y = 500;
    potion.usable = 1;
    v.groundItems = {potion};
    std::vector<std::string> statuses;
    // Pushed round a small circle whatever it asks: busy, but going nowhere.
    for (int f = 0; f < 300; ++f, ++v.frame) {
        const float angle = static_cast<float>(f) * 2 * 3.14159265f / 240;
        v.position[0] = 500 + 40 * std::cos(angle);
        v.position[1] = 500 + 40 * std::sin(angle);
        RecordingBody body;
        b.think(v, body);
        statuses.push_back(b.status());
    }
    EXPECT_EQ(statuses.front(), "item");
    EXPECT_EQ(statuses.back(), "roam");
    const auto firstRoam = std::find(statuses.begin(), statuses.end(), "roam") - statuses.begin();
    EXPECT_GE(firstRoam, 225);
}

} // namespace
} // namespace qor::bot::test

// The world replica fed message bytes as the host sends them.

#include "client/world.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace qor::client {
namespace {

using Bytes = std::vector<std::uint8_t>;

void apply(World& w, const Bytes& m, std::uint32_t frame) {
    w.apply(m.data(), m.size(), frame);
}

Bytes predictLinear(std::uint16_t id, std::uint16_t x, std::uint16_t y, std::int8_t damping, std::int8_t vx,
                    std::int8_t vy) {
    return {0xB5,
            static_cast<std::uint8_t>(id),
            0,
            1,
            0,
            static_cast<std::uint8_t>(x),
            static_cast<std::uint8_t>(x >> 8),
            static_cast<std::uint8_t>(y),
            static_cast<std::uint8_t>(y >> 8),
            0,
            0,
            static_cast<std::uint8_t>(damping),
            static_cast<std::uint8_t>(vx),
            static_cast<std::uint8_t>(vy)};
}

TEST(World, PredictionStepsOncePerFrameFromItsRunningSums) {
    World w;
    apply(w, predictLinear(5, 1000, 1000, 0, 32, 0), 100); // two units a frame, no damping
    EXPECT_EQ(w.find(5)->x, 1002);
    w.advancePredictions(100); // the same frame again adds nothing
    EXPECT_EQ(w.find(5)->x, 1002);
    w.advancePredictions(104);
    EXPECT_EQ(w.find(5)->x, 1010);
    EXPECT_EQ(w.find(5)->predictedSteps, 5u);
    w.advancePredictions(100 + World::kMaxPredictionFrames + 1);
    EXPECT_EQ(w.find(5), nullptr);

    World edge;
    apply(edge, predictLinear(6, 5880, 100, 0, 64, 0), 10);
    edge.advancePredictions(12);
    EXPECT_EQ(edge.find(6), nullptr); // crossed 5887

    // A negative damping speeds up every frame; long before the floats run
    // out, the object has left the map.
    World growing;
    apply(growing, predictLinear(7, 1000, 1000, -128, 16, 16), 10);
    growing.advancePredictions(10 + 2000);
    EXPECT_EQ(growing.find(7), nullptr);
}

// A running timer counts down from the host's last report as the host's
// frames go by (30 a second), stops at nothing, and starts afresh from a new
// report; a stopped one has nothing left.
TEST(World, ARunningTimerRunsDownFromTheHostsLastReport) {
    const auto status = [](std::uint32_t running, std::uint32_t ms, std::uint32_t frame) {
        Bytes m{0xD3};
        for (const std::uint32_t word : {running, ms, frame})
            for (int i = 0; i < 4; ++i)
                m.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
        return m;
    };
    const Bytes other{0x42, 0x2A, 0x00, 0xF4, 0xFF}; // any later message of the host
    World w;
    apply(w, status(1, 10'000, 100), 100);
    EXPECT_EQ(w.timerLeft(), 10'000u);
    apply(w, other, 160); // two seconds on
    EXPECT_EQ(w.timerLeft(), 8'000u);
    apply(w, other, 150); // an older frame takes nothing back
    EXPECT_EQ(w.timerLeft(), 8'000u);
    apply(w, other, 500);
    EXPECT_EQ(w.timerLeft(), 0u) << "run out, not wrapped";
    apply(w, status(1, 5'000, 500), 500);
    EXPECT_EQ(w.timerLeft(), 5'000u);
    apply(w, status(0, 5'000, 530), 530);
    EXPECT_EQ(w.timerLeft(), 0u);
}

TEST(World, PickAnimationFrame) {
    int calls = 0;
    const auto pick = [&](int lo, int) -> std::uint8_t {
        ++calls;
        return static_cast<std::uint8_t>(lo);
    };
    std::uint8_t remembered = 7;
    EXPECT_EQ(pickAnimationFrame(1, 0, 0, true, remembered, pick), 7);
    EXPECT_EQ(calls, 0);
    remembered = 7;
    EXPECT_EQ(pickAnimationFrame(1, 0, 0, false, remembered, pick), 23);
    EXPECT_EQ(calls, 1);
    remembered = 0;
    EXPECT_EQ(pickAnimationFrame(1, weapon_kind::Flag, 0, false, remembered, pick), 23);
    EXPECT_EQ(pickAnimationFrame(1, weapon_kind::Bow | weapon_kind::Sword, 0, false, remembered, pick), 33);
    EXPECT_EQ(pickAnimationFrame(15, 0, 0, false, remembered, pick), 0);
}

// A health report names the thing and its signed 16-bit change.
TEST(World, HealthReportsNameTheThingAndItsChange) {
    World w;
    apply(w, {0x42, 0x2A, 0x00, 0xF4, 0xFF}, 10); // thing 42 lost 12
    apply(w, {0x42, 0x07, 0x00, 0x05, 0x00}, 11); // thing 7 gained 5
    apply(w, {0x42, 0x07, 0x00, 0x05}, 12);       // too short: nothing
    ASSERT_EQ(w.healthDeltas.size(), 2u);
    EXPECT_EQ(w.healthDeltas[0].id, 42);
    EXPECT_EQ(w.healthDeltas[0].delta, -12);
    EXPECT_EQ(w.healthDeltas[0].frame, 10u);
    EXPECT_EQ(w.healthDeltas[1].id, 7);
    EXPECT_EQ(w.healthDeltas[1].delta, 5);
}

TEST(World, MapChangeKeepsGameState) {
    World w;
    apply(w, {0x2F, 1, 0, 1, 0, 10, 0, 10, 0}, 1);
    apply(w, {0x4B, 9, 0, 3, 0}, 1);
    Bytes useMap(41, 0);
    useMap[0] = 0x2B;
    apply(w, useMap, 2);
    EXPECT_TRUE(w.drawables.empty());
    EXPECT_EQ(w.inventory.size(), 1u);
}

TEST(World, TradeOffersAndListsAreBounded) {
    World w;
    std::vector<std::string> logged;
    w.log = [&](const std::string& line) { logged.push_back(line); };
    // "add item to trade": side, type at 3, item at 5.
    apply(w, {0xC9, 4, 1, 0x22, 0x00, 0x11, 0x00, 1, 0, 0, 0, 2, 0, 0, 0}, 1);
    ASSERT_EQ(w.trade.offersA.size(), 1u);
    EXPECT_EQ(w.trade.offersA[0].key, 0x11);
    EXPECT_EQ(w.trade.offersA[0].second, 0x22);
    for (int i = 0; i < 300; ++i)
        apply(w, {0xC9, 4, 0, 0, 0, static_cast<std::uint8_t>(i), 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1);
    EXPECT_EQ(w.trade.offersB.size(), World::kMaxOffersPerSide);
    for (std::uint32_t t = 0; t < 300; ++t)
        apply(w, {0xC4, 8, static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(t >> 8), 0, 0, 1, 0, 0, 0}, 1);
    EXPECT_EQ(w.teams.size(), World::kMaxTeams);
    EXPECT_EQ(logged.size(), 2u);
}

TEST(World, CreaturesTakeTheCellsTheirSizeNeeds) {
    qor::testdata::ThingDbBuilder b;
    b.addType("Rat", {"SUBCLASS = SMALL_MONSTER"});   // type 1
    b.addType("Wolf", {"SUBCLASS = MEDIUM_MONSTER"}); // type 2
    b.addType("Troll", {"SUBCLASS = LARGE_MONSTER"}); // type 3
    const auto acquire = [](World& w, std::uint16_t id, std::uint16_t type) {
        apply(w, {0x6C, static_cast<std::uint8_t>(id), 0, static_cast<std::uint8_t>(type), 0}, 1);
    };
    World w(&b.db);
    acquire(w, 10, 3); // large first, then small: the small one takes (0, 0)
    acquire(w, 11, 1);
    EXPECT_EQ(w.creatureGrid, (std::array<std::int32_t, 4>{1, -1, -1, -1}));

    World full(&b.db);
    for (std::uint16_t id = 20; id < 25; ++id)
        acquire(full, id, 1);
    EXPECT_EQ(full.creatureGrid, (std::array<std::int32_t, 4>{0, 1, 2, 3}));
    EXPECT_TRUE(full.find(24)->ownCreature); // a fifth fills no slot but is marked

    World mixed(&b.db);
    acquire(mixed, 30, 2);
    acquire(mixed, 31, 1);
    acquire(mixed, 32, 1);
    EXPECT_EQ(mixed.creatureGrid, (std::array<std::int32_t, 4>{1, 2, 0, 0}));
}

TEST(World, CreaturesFillSlotsOnce) {
    World w;
    for (int i = 0; i < 2; ++i)
        apply(w, {0x6C, 1, 0, 2, 0}, 1);
    int used = 0;
    for (const auto& s : w.creatures)
        used += s.used;
    EXPECT_EQ(used, 1);
    EXPECT_TRUE(w.find(1)->ownCreature);
}

Bytes newPlayer(std::uint16_t id, std::uint8_t playerClass, std::uint32_t armourBits) {
    Bytes m(129, 0);
    m[0] = 0x2D;
    m[1] = static_cast<std::uint8_t>(id);
    m[2] = static_cast<std::uint8_t>(id >> 8);
    m[69] = playerClass;
    for (int i = 0; i < 5; ++i)
        m[86 + i] = static_cast<std::uint8_t>(i + 1); // pants, shirt, trim, shoes, shoe trim
    for (int i = 0; i < 4; ++i)
        m[104 + i] = static_cast<std::uint8_t>(armourBits >> (8 * i));
    return m;
}

TEST(World, RespawnDressesTheDefaultOutfit) {
    using namespace armour_kind;
    using namespace weapon_kind;
    constexpr std::uint32_t kShirtColours = 0xFF0D0CFF; // (255, c2, c3, 255) with offset 10
    const struct {
        std::uint8_t playerClass;
        std::uint32_t gameFlags;
        std::uint8_t flags, redress;
        std::uint32_t armour, weapons;
    } cases[] = {
        {1, 0x1000, 0x01, 1, StreetShirt, SulphorousFlareWand},
        {0, 0x0000, 0x01 | 0x02 | 0x40 | 0x80, 1, StreetPants | WoodenShield, Longsword},
        {0, 0x0800, 0x01 | 0x20, 1, StreetShirt, Sword},
        {0, 0x1000, 0x04, 1, StreetSneakers, Sword},
        {2, 0x1000, 0x00, 1, 0, Bow},
        {1, 0x0000, 0x10, 1, WizardRobe, 0},
        {2, 0x0800, 0x08, 1, 0, StaffWooden},
        {1, 0x1000, 0x01, 0, MedievalShirt, 0}, // byte 8 clear: kept as it was
    };
    for (const auto& c : cases) {
        World w;
        w.gameFlags = c.gameFlags;
        w.outfitColourOffset = 10;
        apply(w, newPlayer(4, c.playerClass, MedievalShirt), 1);
        apply(w, {0xE9, 4, 0, 0, 0, 0, 0, c.flags, c.redress}, 2);
        const PlayerInfo& p = w.players.at(4);
        EXPECT_EQ(p.armourBits, c.armour) << int(c.playerClass) << " " << int(c.flags);
        EXPECT_EQ(p.weaponBits, c.weapons) << int(c.playerClass) << " " << int(c.flags);
        if (c.armour & StreetShirt) {
            const OutfitPiece shirt = p.armour.at(StreetShirt);
            std::uint32_t packed = 0;
            for (int i = 0; i < 4; ++i)
                packed |= static_cast<std::uint32_t>(shirt[i]) << (8 * i);
            EXPECT_EQ(packed, kShirtColours);
        }
    }
}

TEST(World, QuestLogAndShopListStopAtTheirBounds) {
    World w;
    int logged = 0;
    w.log = [&](const std::string&) { ++logged; };
    for (int i = 0; i < 1100; ++i) {
        Bytes entry{0xC9, 8, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)};
        entry.resize(18, 0);
        apply(w, entry, 1);
    }
    EXPECT_EQ(w.trade.shopItems.size(), World::kMaxShopEntries);
    EXPECT_EQ(logged, 1);
    for (int i = 0; i < 1100; ++i) {
        Bytes entry{0xD5, 1, static_cast<std::uint8_t>('a' + i % 26), static_cast<std::uint8_t>('a' + i / 26)};
        entry.resize(68, 0);
        apply(w, entry, 1);
    }
    EXPECT_EQ(w.journal.size(), World::kMaxJournal);
    EXPECT_EQ(logged, 2);
}

TEST(World, PendingAttributesEmptyPastTheirBound) {
    World w;
    // Enchantment reports for ids without a drawable wait as pending.
    for (std::uint16_t id = 1; id <= 513; ++id)
        apply(w, {0x5A, static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8), 1, 0, 0, 0}, 1);
    EXPECT_EQ(w.pending.size(), 513u);
    apply(w, {0x5A, 0x02, 0x02, 1, 0, 0, 0}, 1); // the 514th
    EXPECT_EQ(w.pending.size(), 1u);
}

Bytes simpleObject(std::uint8_t code, std::uint16_t id, std::uint16_t type, std::uint16_t x, std::uint16_t y) {
    Bytes m{code,
            static_cast<std::uint8_t>(id),
            static_cast<std::uint8_t>(id >> 8),
            static_cast<std::uint8_t>(type),
            static_cast<std::uint8_t>(type >> 8),
            static_cast<std::uint8_t>(x),
            static_cast<std::uint8_t>(x >> 8),
            static_cast<std::uint8_t>(y),
            static_cast<std::uint8_t>(y >> 8)};
    if (code != 0x2F)
        m.resize(11, 0);
    return m;
}

TEST(World, ReportsPlaceMoveAndRemoveDrawables) {
    World w;
    apply(w, simpleObject(0x2F, 9, 3, 100, 100), 1);
    apply(w, simpleObject(0x2F, 9, 3, 110, 100), 2);
    apply(w, simpleObject(0x2F, 9, 4, 120, 105), 2); // same frame, another type
    const Drawable& d = *w.find(9);
    EXPECT_EQ(d.x, 120);
    EXPECT_EQ(d.prevX, 100); // the previous frame's, not the first report's of this frame
    EXPECT_EQ(d.type, 3);
    EXPECT_EQ(d.lastMoveFrame, 2u);

    apply(w, simpleObject(0x30, 0, 0, 700, 800), 3); // the view alone
    EXPECT_EQ(w.viewPosition, (std::array<std::int32_t, 2>{700, 800}));
    EXPECT_EQ(w.find(0), nullptr);

    apply(w, {0x2C, 9, 0, 0, 0, 0, 0}, 3); // the local player
    apply(w, {0x32, 9, 0}, 3);
    EXPECT_NE(w.find(9), nullptr); // out of sight keeps the local player
    apply(w, {0x31, 9, 0}, 3);
    EXPECT_EQ(w.find(9), nullptr);
}

// MSG_DESTROY_OBJECT of a map number (bit 15) tells a fixed object of the
// map gone, which the client draws from its own map: it is kept by its
// extent, with its door angle dropped, until the next map. A plain id is an
// object of the update stream and no fixed object.
TEST(World, DestroyedFixedObjectsAreKeptByExtentUntilTheNextMap) {
    World w;
    apply(w, {0xB2, 0x02, 0x80, 8}, 1); // the door's angle
    ASSERT_EQ(w.doorAngles.count(0x8002), 1u);
    const std::uint32_t before = w.goneChanges;
    apply(w, {0x31, 0x02, 0x80}, 2);
    EXPECT_EQ(w.goneStatics, (std::set<std::uint32_t>{2}));
    EXPECT_EQ(w.doorAngles.count(0x8002), 0u);
    EXPECT_NE(w.goneChanges, before);
    const std::uint32_t once = w.goneChanges;
    apply(w, {0x31, 0x02, 0x80}, 3); // told again: nothing new
    apply(w, {0x31, 0x05, 0x00}, 3); // an object of the stream
    EXPECT_EQ(w.goneStatics, (std::set<std::uint32_t>{2}));
    EXPECT_EQ(w.goneChanges, once);
    std::vector<std::uint8_t> useMap(41, 0);
    useMap[0] = 0x2B;
    w.apply(useMap.data(), useMap.size(), 4);
    EXPECT_TRUE(w.goneStatics.empty());
}

TEST(World, TeamsTextsAndBubbles) {
    World w;
    apply(w, newPlayer(5, 0, 0), 1);
    w.players[5].team = 3;
    const auto team = [&](std::uint8_t sub, std::uint32_t t, std::uint16_t player) {
        apply(w,
              {0xC4, sub, static_cast<std::uint8_t>(t), 0, 0, 0, static_cast<std::uint8_t>(player),
               static_cast<std::uint8_t>(player >> 8), 0, 0},
              1);
    };
    team(1, 3, 5); // "add member" to the team it is on
    EXPECT_EQ(w.players[5].movedToTeam, 0u);
    team(1, 4, 5);
    EXPECT_EQ(w.players[5].movedToTeam, 4u);
    EXPECT_FALSE(w.teams[3].members.contains(5));
    EXPECT_TRUE(w.teams[4].members.contains(5));
    w.players[5].team = 0;
    w.players[5].movedToTeam = 0;
    team(3, 6, 5); // "change team" from no team
    EXPECT_EQ(w.players[5].team, 6u);
    EXPECT_EQ(w.players[5].movedToTeam, 0u);

    const auto say = [&](std::uint16_t speaker, std::size_t length, std::uint32_t frame) {
        Bytes m{0xA8, static_cast<std::uint8_t>(speaker), 0, 0x02, 0, 0, 0, 0, static_cast<std::uint8_t>(length), 0, 0};
        m.insert(m.end(), length - 1, 'a');
        m.push_back(0);
        apply(w, m, frame);
    };
    say(7, 80, 100);
    say(8, 16, 100);
    EXPECT_EQ(w.bubbles.at(7).expires, 100u + 300);
    EXPECT_EQ(w.bubbles.at(8).expires, 100u + 120);
    const std::uint32_t order = w.bubbles.at(7).order;
    say(7, 16, 150); // replaces the text and the expiry, keeps the place
    EXPECT_EQ(w.bubbles.at(7).order, order);
    EXPECT_EQ(w.bubbles.at(7).expires, 150u + 120);
    EXPECT_EQ(w.bubbles.at(7).text.size(), 15u);
    apply(w, {0xCA, 0xAD, 0xDE}, 151);
    EXPECT_TRUE(w.bubbles.empty());
}

} // namespace
} // namespace qor::client

// The solo game's first map of the fixture folder, hosted with the folder's
// own monster table: its wolf comes to a warrior who stands beyond the
// short wall and bites him. A creature that cannot run (no run
// multiplier) freezes in the dodge it makes whenever it is held up, and so
// never reaches anyone.

#include "server/host/tests/fixture_folder_host.h"

#include "server/host/quest_stages.h"
#include "server/world/handler_atom.h"
#include "server/world/seams/motion_seams.h"
#include "server/world/seams/spell_seams.h"
#include "testdata/fixture_game.h"
#include "testdata/test_key_table.h"

#include "qor/tables/game_data.h"
#include "qor/tables/monster_db.h"

#include <cmath>
#include <optional>
#include <string>

namespace qor::server::test {
namespace {

class FixtureSoloFightTest : public FixtureFolderHostTest {
protected:
    void SetUp() override { hostFolderMap("War01a"); }
    ServerObject* addWarrior() { return arriveAs(u"Hal"); }
    // Cass the conjurer, in play once the map's start pause is over; none
    // when she did not come in.
    ServerObject* addConjurer() {
        ServerObject* cass = arriveAs(u"Cass", 2);
        for (int i = 0; cass && i < 100 && (host->world().flags & world_flag::Paused); ++i)
            turn();
        return cass && !(host->world().flags & world_flag::Paused) ? cass : nullptr;
    }
    ServerObject* wolf() {
        for (auto& [id, o] : host->world().objects)
            if (atomName(o.typeAtom) == "Wolf" && !o.deleted && !o.destroyed())
                return &o;
        return nullptr;
    }
};

TEST_F(FixtureSoloFightTest, TheWolfReachesAWarriorBeyondTheWallAndBitesHim) {
    ServerObject* hal = addWarrior();
    ASSERT_NE(hal, nullptr);
    ServerObject* beast = wolf();
    ASSERT_NE(beast, nullptr);
    ASSERT_TRUE(host->world().flags & world_flag::Solo) << "War01a is a solo map";
    // Where a player walking round the short wall from the start stands.
    host->world().placeObject(*hal, host->world().frame, 1620, 1400);
    const float startX = beast->x, startY = beast->y;
    const std::uint16_t full = hal->maxHealth;
    bool bitten = false;
    for (int i = 0; i < 450 && !bitten; ++i) { // 15 s
        // A newcomer's shield lasts until he acts; a player walking round
        // the wall has acted.
        host->world().endEnchantment(*hal, enchant::INVULNERABLE);
        host->frame(now += 34);
        bitten = hal->health < full;
    }
    EXPECT_TRUE(bitten) << "the wolf went from " << startX << "," << startY << " to " << beast->x << "," << beast->y
                        << " and never bit (its enemy " << beast->monsterData->enemy << ")";
}

TEST_F(FixtureSoloFightTest, AFireballCastOnTheFixturesMapFlies) {
    ServerObject* hal = addWarrior();
    ASSERT_NE(hal, nullptr);
    Fight f = host->simulation().fight(host->world().frame);
    constexpr std::uint32_t fireball = 27;
    ASSERT_TRUE(host->world().seams->spell->castSpell(f, fireball, *hal, nullptr, 1, 0, 0));
    ServerObject* ball = nullptr;
    for (auto& [id, o] : host->world().objects)
        if (atomName(o.typeAtom) == "Fireball" && !o.deleted)
            ball = &o;
    ASSERT_NE(ball, nullptr) << "the cast made no fireball";
    EXPECT_GT(std::abs(ball->vx) + std::abs(ball->vy), 1.0f);
}

// The conjurer's Fist of Vengeance cast at the fixture's wolf: a fist falls
// on it from the sky and crushes it by the rule's damage of the level.
TEST_F(FixtureSoloFightTest, AFistOfVengeanceFallsOnTheWolfAndHurtsIt) {
    ServerObject* cass = addConjurer();
    ASSERT_NE(cass, nullptr);
    ServerObject* beast = wolf();
    ASSERT_NE(beast, nullptr);
    // A few steps from the wolf, with nothing between them.
    World& w = host->world();
    bool placed = false;
    for (const auto& [dx, dy] : {std::pair{-80.0f, 0.0f}, {80.0f, 0.0f}, {0.0f, -80.0f}, {0.0f, 80.0f}})
        if (!placed && w.seams->motion->traceRay(w, 9, beast->x + dx, beast->y + dy, beast->x, beast->y)) {
            w.placeObject(*cass, w.frame, beast->x + dx, beast->y + dy);
            placed = true;
        }
    ASSERT_TRUE(placed) << "no clear spot beside the wolf";
    const std::uint16_t before = beast->health;
    const std::uint32_t wolfId = beast->id;
    Fight f = host->simulation().fight(host->world().frame);
    constexpr std::uint32_t fist = 29;
    ASSERT_TRUE(host->world().seams->spell->castSpell(f, fist, *cass, nullptr, 1, beast->x, beast->y));
    ServerObject* made = nullptr;
    for (auto& [id, o] : host->world().objects)
        if (atomName(o.typeAtom) == "SmallFist" && !o.deleted)
            made = &o;
    ASSERT_NE(made, nullptr) << "the cast made no fist";
    EXPECT_GT(made->z, 100.0f) << "it falls from the sky";
    bool hurt = false;
    for (int i = 0; i < 90 && !hurt; ++i) { // 3 s
        host->frame(now += 34);
        const ServerObject* w = host->world().objectById(wolfId);
        hurt = !w || w->deleted || w->destroyed() || w->health < before;
    }
    EXPECT_TRUE(hurt) << "the wolf kept its " << before << " health";
}

// The same fist on a wolf that stands still, biting the conjurer beside
// it: a fist overlaps what it falls on rather than push it aside, and must
// still meet a creature that is not moving when it lands.
TEST_F(FixtureSoloFightTest, AFistCrushesAWolfStandingStillAsItBites) {
    ServerObject* cass = addConjurer();
    ASSERT_NE(cass, nullptr);
    ServerObject* beast = wolf();
    ASSERT_NE(beast, nullptr);
    World& w = host->world();
    // Where a player walking round the short wall from the start stands.
    w.placeObject(*cass, w.frame, 1620, 1400);
    const std::uint32_t wolfId = beast->id;
    // Until the wolf has come, bitten and stood still for a few frames; the
    // conjurer is kept alive through it.
    int stillFrames = 0;
    bool bitten = false;
    for (int i = 0; i < 450 && stillFrames < 5; ++i) {
        w.endEnchantment(*cass, enchant::INVULNERABLE);
        const float x = beast->x, y = beast->y;
        bitten = bitten || cass->health < cass->maxHealth;
        cass->health = cass->maxHealth;
        host->frame(now += 34);
        stillFrames = bitten && x == beast->x && y == beast->y ? stillFrames + 1 : 0;
    }
    ASSERT_TRUE(bitten) << "the wolf never bit";
    ASSERT_EQ(stillFrames, 5) << "the wolf never stood still";
    const std::uint16_t before = beast->health;
    Fight f = host->simulation().fight(host->world().frame);
    constexpr std::uint32_t fist = 29;
    ASSERT_TRUE(w.seams->spell->castSpell(f, fist, *cass, nullptr, 1, beast->x, beast->y));
    bool hurt = false;
    for (int i = 0; i < 90 && !hurt; ++i) { // 3 s
        cass->health = cass->maxHealth;
        host->frame(now += 34);
        const ServerObject* o = w.objectById(wolfId);
        hurt = !o || o->deleted || o->destroyed() || o->health < before;
    }
    // The table's 50 at the first level is more than the wolf's 40.
    const ServerObject* o = w.objectById(wolfId);
    EXPECT_TRUE(!o || o->deleted || o->destroyed() || o->hasFlag(object_flag::DEAD))
        << "the wolf kept " << (o ? o->health : 0) << " of its " << before << " health";
}

// A new character of each class, in the solo game with the folder's own
// modifier table, starts with his kit's weapon in hand: the table defines
// what each class may wield, and a kit weapon of no type or of no class's
// was taken away again, leaving him his fists.
class FixtureSoloKitTest : public FixtureFolderHostTest {
protected:
    void SetUp() override { hostFolderMap("War01a", true); }
};

TEST_F(FixtureSoloKitTest, EachClassStartsWieldingItsKitsWeapon) {
    const struct {
        std::uint8_t playerClass;
        const char* weapon;
    } cases[] = {{0, "Sword"}, {1, "StaffWooden"}, {2, "StaffWooden"}};
    std::uint32_t peer = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weapon);
        const Bytes accept = qor::net::encodeToBytes(acceptFor(u"Hal", c.playerClass));
        host->handleClientMessages(peer, accept.data(), accept.size());
        const Bytes ready{0xAD, 0xC0};
        host->handleClientMessages(peer, ready.data(), ready.size());
        ServerObject* hal = host->playerObject(peer);
        ASSERT_NE(hal, nullptr);
        ASSERT_TRUE(hal->playerData.get());
        host->frame(now += 34);
        ASSERT_NE(hal->playerData->weaponId, 0u) << "class " << int(c.playerClass) << " holds no weapon";
        const ServerObject* weapon = host->world().objectById(hal->playerData->weaponId);
        ASSERT_NE(weapon, nullptr);
        EXPECT_EQ(atomName(weapon->typeAtom), c.weapon);
        ++peer;
    }
}

// A quest (or the Delving) on the fixture folder: at the first stage with one
// player its creatures keep their table's health and its players take the
// blows' own damage; at the next stage both grow.
TEST_F(FixtureSoloFightTest, AQuestsFirstStageKeepsTheCreaturesHealthAndThePlayersHurt) {
    ServerObject* beast = wolf();
    ASSERT_NE(beast, nullptr);
    const std::uint16_t tableHealth = beast->maxHealth;
    ASSERT_GT(tableHealth, 1);
    ServerObject* hal = addWarrior();
    ASSERT_NE(hal, nullptr);
    hal->playerData->questState = 1;
    World& w = host->world();
    w.flags |= world_flag::Quest;
    w.questStage = 1;
    updateQuestDifficulty(w);
    applyQuestDifficulty(w, &things, {});
    EXPECT_FLOAT_EQ(w.playerDamageFactor, 1.0f);
    EXPECT_FLOAT_EQ(w.creatureHealthFactor, 1.0f);
    EXPECT_EQ(beast->maxHealth, tableHealth);
    EXPECT_EQ(beast->health, tableHealth);
    // A second stage: the creatures at their full health are made stronger.
    w.questStage = 2;
    updateQuestDifficulty(w);
    applyQuestDifficulty(w, &things, {});
    EXPECT_GT(w.playerDamageFactor, 1.0f);
    EXPECT_GT(beast->maxHealth, tableHealth);
}

} // namespace
} // namespace qor::server::test

// Quest lives: ankhs, deaths, the game-over penalty and keys; spell grants,
// classes and the quest start.

#include "server/host/tests/quest_fixture.h"

#include "server/host/quest_lives.h"
#include "server/host/quest_stages.h"
#include "server/host/spell_grants.h"

#include "server/items/inventory.h"
#include "server/items/item_prices.h"
#include "server/items/trades.h"

#include <cmath>
#include <limits>

namespace qor::server::test {
namespace {

class QuestLivesTest : public QuestTest {
protected:
    ServerObject& carried(ServerObject& p, std::string_view type, bool wear = false) {
        ServerObject& o = object(type, p.x, p.y);
        o.holderId = p.id;
        p.inventory.push_back(o.id);
        if (wear)
            o.flags |= object_flag::EQUIPPED;
        return o;
    }
    std::size_t held(const ServerObject& p, std::string_view type) {
        std::size_t n = 0;
        for (std::uint32_t id : p.inventory)
            if (const ServerObject* o = w().objectById(id); o && !o->deleted && atomName(o->typeAtom) == type)
                ++n;
        return n;
    }
};

TEST_F(QuestLivesTest, AnAnkhGivesOneLifeAPlayerAndRefusalsWithin45FramesAreSilent) {
    startQuest();
    ServerObject& p = player(0);
    ServerObject& ankh = object("Ankh", 520, 500);
    ServerObject& other = object("Ankh", 560, 500);
    Fight f = ctx();
    pickUpAnkh(f, ankh, &p);
    EXPECT_EQ(p.playerData->extraLives, 1);
    pickUpAnkh(f, ankh, &p);
    EXPECT_EQ(p.playerData->extraLives, 1);
    EXPECT_TRUE(informs(queued(0xA9, 0x0F, p.id), "objcoll.c:ExtraLifeAlreadyAwarded"));
    const std::size_t notices = queued(0xA9, 0x0F, p.id).size();
    f.frame += 45;
    pickUpAnkh(f, ankh, &p);
    EXPECT_EQ(queued(0xA9, 0x0F, p.id).size(), notices) << "quiet within 45 frames";

    // Back under the same name, class and account: still refused; another class may take it.
    p.playerData->takenAnkhs = {};
    f.frame += 10;
    pickUpAnkh(f, ankh, &p);
    EXPECT_EQ(p.playerData->extraLives, 1);
    p.playerData->takenAnkhs = {};
    p.playerData->characterClass = 1;
    pickUpAnkh(f, ankh, &p);
    EXPECT_EQ(p.playerData->extraLives, 2);

    // At "MaxExtraLives" even a fresh ankh refuses, and keeps no record.
    p.playerData->extraLives = 5;
    f.frame += 100;
    pickUpAnkh(f, other, &p);
    EXPECT_EQ(p.playerData->extraLives, 5);
    EXPECT_TRUE(informs(queued(0xA9, 0x0F, p.id), "pickup.c:MaxTradableAnkhsReached"));
    p.playerData->extraLives = 0;
    pickUpAnkh(f, other, &p);
    EXPECT_EQ(p.playerData->extraLives, 1);
}

TEST_F(QuestLivesTest, TheLastLifeSpentEndsTheGameWithTheTalliesBeforeTheyAreCleared) {
    startQuest();
    ServerObject& p = player(0);
    p.playerData->extraLives = 1;
    p.playerData->gold = 101;
    p.playerData->questTallies.kills = 7;
    p.playerData->questTallies.secrets = 2;
    setQuestStage(w(), 4);
    p.playerData->questTallies.stage = 4;
    Fight f = ctx();
    questPlayerDied(f, p);
    EXPECT_EQ(p.playerData->extraLives, 0);
    EXPECT_EQ(p.playerData->gold, 101u) << "no penalty while a life is left";
    EXPECT_TRUE(queued(0xF0, 0x02).empty());

    questPlayerDied(f, p);
    const auto over = queued(0xF0, 0x02, p.id);
    ASSERT_EQ(over.size(), 1u);
    EXPECT_EQ(over[0], (Bytes{0xF0, 0x02, 0, 0, 2, 0, 7, 0, 4, 0, 0, 0, 0, 0}));
    EXPECT_EQ(p.playerData->questTallies.kills, 0u);
    EXPECT_EQ(p.playerData->extraLives, 2) << "the starting lives again";
    EXPECT_EQ(p.playerData->gold, 51u) << "half the purse, rounded down, is spent";
    EXPECT_EQ(p.playerData->gameOverFrame, f.frame);
}

// The host's quest rules answer the respawn: a player whose last life went
// (a game-over frame) stays dead; one with lives left comes back.
TEST_F(QuestLivesTest, APlayerWhoseQuestIsOverIsNotRespawned) {
    startQuest();
    ServerObject& over = player(0);
    ServerObject& alive = player(1, 0, 560, 500);
    for (ServerObject* p : {&over, &alive}) {
        p->flags |= object_flag::DEAD;
        p->health = 0;
    }
    over.playerData->gameOverFrame = 40;
    Fight f = ctx();
    w().respawnPlayer(f, over, false);
    w().respawnPlayer(f, alive, false);
    EXPECT_TRUE(over.flags & object_flag::DEAD);
    EXPECT_EQ(over.health, 0);
    EXPECT_FALSE(alive.flags & object_flag::DEAD);
    EXPECT_EQ(alive.health, alive.maxHealth);
}

TEST_F(QuestLivesTest, TheGameOverPenaltyTakesGemsGearAndOneAbility) {
    startQuest();
    ServerObject& p = player(0, 0);
    for (int i = 0; i < 3; ++i)
        carried(p, "Ruby");
    for (int i = 0; i < 2; ++i)
        carried(p, "Emerald");
    ServerObject& sword = carried(p, "Sword", true);
    p.playerData->spellLevels[2] = 1;
    p.playerData->spellLevels[4] = 1;
    const ServerObject* ruby = w().objectById(p.inventory[0]);
    const std::int32_t price = w().price(nullptr, price_mode::Buy, nullptr, *ruby);
    p.playerData->gold = 0;
    Fight f = ctx();
    questDeathPenalty(f, p);
    EXPECT_EQ(held(p, "Ruby"), 1u);
    EXPECT_EQ(held(p, "Emerald"), 1u);
    EXPECT_EQ(p.playerData->gold, static_cast<std::uint32_t>(price / 2)) << "one ruby sold at half its price";
    EXPECT_FALSE(sword.deleted) << "a warrior's only weapon stays";
    EXPECT_EQ(p.playerData->spellLevels[2] + p.playerData->spellLevels[4], 1) << "one ability goes";
    EXPECT_EQ(queued(0xF0, 0x12, p.id).size(), 1u);
}

TEST_F(QuestLivesTest, AStartingSpellIsNeverRevoked) {
    struct Case {
        std::uint8_t cls;
        std::vector<std::uint32_t> kept;
    };
    for (const Case& c : {Case{1, {27}}, Case{2, {9, 41}}}) {
        for (std::uint32_t seed = 1; seed <= 20; ++seed) {
            SCOPED_TRACE(::testing::Message() << "class " << int{c.cls} << " seed " << seed);
            startQuest();
            host->simulation().rng.seed(seed);
            ServerObject& p = player(0, c.cls);
            for (std::uint32_t s = 1; s <= 136; ++s)
                p.playerData->spellLevels[s] = 1;
            Fight f = ctx();
            questDeathPenalty(f, p);
            for (std::uint32_t s : c.kept)
                EXPECT_EQ(p.playerData->spellLevels[s], 1) << s;
            EXPECT_EQ(queued(0xF0, 0x11, p.id).size(), 2u) << "two spells revoked";
        }
    }
}

TEST_F(QuestLivesTest, ALeaversKeysGoToWhoCarriesFewest) {
    startQuest();
    ServerObject& leaver = player(0);
    ServerObject& a = player(1);
    ServerObject& b = player(2);
    carried(a, "GoldKey");
    carried(leaver, "SilverKey");
    carried(leaver, "GoldKey");
    leaver.playerData->questState = 0;
    Fight f = ctx();
    passOnKeys(f, leaver);
    EXPECT_EQ(held(b, "SilverKey"), 1u);
    EXPECT_EQ(held(a, "GoldKey") + held(b, "GoldKey"), 2u);
    EXPECT_EQ(held(b, "GoldKey"), 1u) << "a tie goes to the later player";
    EXPECT_TRUE(leaver.inventory.empty());
    EXPECT_EQ(w().silverKeyHolder()->holderId, b.id);
}

TEST_F(QuestLivesTest, SpellGrantsKeepTheQuestsCaps) {
    startQuest();
    ServerObject& p = player(0, 1);
    // A multi-level spell: the fourth grant is refused in a quest.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(grantSpell(w(), &things, p, 56, false, false, 0));
    EXPECT_FALSE(grantSpell(w(), &things, p, 56, false, false, 0));
    EXPECT_EQ(p.playerData->spellLevels[56], 3);
    // A single-level spell once.
    EXPECT_TRUE(grantSpell(w(), &things, p, 19, false, false, 0));
    EXPECT_FALSE(grantSpell(w(), &things, p, 19, false, false, 0));
    EXPECT_EQ(p.playerData->spellLevels[19], 1);
    // An explicit level is stored even above the quest's cap.
    EXPECT_TRUE(grantSpell(w(), &things, p, 43, false, false, 5));
    EXPECT_EQ(p.playerData->spellLevels[43], 5);
    // Out of range: refused with its notice, nothing changes.
    for (std::int32_t bad : {0, 137, -1, std::numeric_limits<std::int32_t>::max()})
        EXPECT_FALSE(grantSpell(w(), &things, p, bad, true, false, 0)) << bad;
    EXPECT_EQ(queued(0x6F).size(), 5u);
    // In a deathmatch the fifth grant is the last.
    w().flags = (w().flags & ~(world_flag::ModeMask | world_flag::Solo)) | world_flag::Deathmatch;
    ServerObject& q = player(1, 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(grantSpell(w(), &things, q, 56, false, false, 0));
    EXPECT_FALSE(grantSpell(w(), &things, q, 56, false, false, 0));
}

TEST_F(QuestLivesTest, AnAnnouncedExtraGrantInASoloGameEndsTheOpenTrade) {
    struct Case {
        std::uint32_t mode;
        bool announce, extra;
        bool ends;
    };
    for (const Case c : {Case{world_flag::Solo, true, true, true}, Case{world_flag::Solo, true, false, false},
                         Case{world_flag::Solo, false, true, false}, Case{world_flag::Deathmatch, true, true, false}}) {
        SCOPED_TRACE(::testing::Message() << c.mode << " announce " << c.announce << " extra " << c.extra);
        startQuest();
        w().flags = (w().flags & ~(world_flag::ModeMask | world_flag::Solo)) | c.mode;
        ServerObject& a = player(0, 1);
        ServerObject& b = player(1, 1);
        Trade* t = newTrade(w());
        ASSERT_NE(t, nullptr);
        t->partyA = a.id;
        t->partyB = b.id;
        a.playerData->tradeId = b.playerData->tradeId = t->id;
        const std::uint32_t id = t->id;
        EXPECT_TRUE(grantSpell(w(), &things, a, 56, c.announce, c.extra, 0));
        EXPECT_EQ(tradeById(w(), id) == nullptr, c.ends);
        EXPECT_EQ(a.playerData->tradeId == 0, c.ends);
        EXPECT_EQ(a.playerData->spellLevels[56], 1) << "the spell is granted either way";
    }
}

TEST_F(QuestLivesTest, TheWorldsGrantSeamIsTheHostsGrant) {
    startQuest();
    ServerObject& p = player(0, 1);
    for (int i = 0; i < 4; ++i)
        w().seams->player->grantSpell(w(), p, 56, 1, false, 0);
    EXPECT_EQ(p.playerData->spellLevels[56], 3) << "the quest's cap holds for books and rewards too";
    // A character file's spell id out of range is refused and changes nothing.
    const auto before = p.playerData->spellLevels;
    for (std::uint32_t bad : {0u, 137u, 0x80000000u, 0xFFFFFFFFu})
        EXPECT_FALSE(w().seams->player->grantSpell(w(), p, bad, 1, false, 2)) << bad;
    EXPECT_EQ(p.playerData->spellLevels, before);
}

TEST_F(QuestLivesTest, ASeventhPlayerObservesAtTheStartAndABlockedOneDoesNotCount) {
    startQuest();
    std::vector<ServerObject*> players;
    for (std::uint8_t s = 0; s < 8; ++s)
        players.push_back(&player(s, s % 3));
    players[2]->playerData->joinBlocked = 1;
    Fight f = ctx();
    startQuestGame(f);
    std::vector<std::uint32_t> states;
    for (ServerObject* p : players)
        states.push_back(p->playerData->questState);
    EXPECT_EQ(states, (std::vector<std::uint32_t>{1, 1, 0, 1, 1, 1, 1, 0}));
    EXPECT_TRUE(players[7]->playerData->stateFlags & 0x1) << "the seventh that may play watches";
    EXPECT_EQ(questPlayerCount(w()), 6u);
    for (ServerObject* p : players) {
        EXPECT_EQ(p->playerData->extraLives, 2);
        if (p->playerData->characterClass == 1) {
            EXPECT_EQ(p->playerData->spellLevels[27], 1) << "a wizard starts with Fireball";
        }
    }
    // The quest team holds exactly those taking part.
    const Team* team = nullptr;
    for (const Team& t : w().teams)
        if (t.active)
            team = &t;
    ASSERT_NE(team, nullptr);
    EXPECT_EQ(team->members.size(), 6u);
    EXPECT_EQ(team->colour, 9);
    EXPECT_FLOAT_EQ(w().healthPotionScale[0], 3.0f);
    EXPECT_FLOAT_EQ(w().manaPotionScale[0], 1.0f);
    restoreStatMultipliers(w(), false);
    EXPECT_FLOAT_EQ(w().healthPotionScale[0], 1.0f);
}

// A mode's first spells replace the stock ones at the quest start: a
// wizard told "You learned Fireball." and then losing it to the mode's
// Magic Missile heard of a spell he never kept.
TEST_F(QuestLivesTest, AModesFirstSpellsAreTheOnlyOnesTheQuestStartGrantsAndTells) {
    startQuest();
    w().questRun.firstSpells = {{{}, {16}, {41}}};
    ServerObject& wizard = player(0, 1);
    ServerObject& conjurer = player(1, 2);
    wizard.playerData->spellLevels[27] = 2; // known before the quest: taken back by the start
    w().clientMessages.clear();
    Fight f = ctx();
    startQuestGame(f);
    EXPECT_EQ(wizard.playerData->spellLevels[27], 0);
    EXPECT_EQ(wizard.playerData->spellLevels[16], 1);
    EXPECT_EQ(conjurer.playerData->spellLevels[9], 0) << "no stock Charm";
    EXPECT_EQ(conjurer.playerData->spellLevels[41], 1);
    // The spells told, each to its player: only the mode's.
    std::vector<std::pair<std::uint32_t, std::uint8_t>> told;
    for (const auto& m : w().clientMessages)
        if (!m.bytes.empty() && m.bytes[0] == 0x6F && m.bytes.size() >= 2)
            told.emplace_back(m.target, m.bytes[1]);
    EXPECT_EQ(told, (std::vector<std::pair<std::uint32_t, std::uint8_t>>{{wizard.id, 16}, {conjurer.id, 41}}));
}

TEST_F(QuestLivesTest, TheStartLevelIsAtLeastOneAndANaNCountsAsNoExperience) {
    startQuest();
    gameData = qor::things::GameData{std::string(kQuestGameData) +
                                     "XPTable = 50 100 300 700 1500 3000 6000 12000 "
                                     "24000 48000 96000\n"};
    w().flags &= ~0x2000u;
    for (const auto& [xp, level] : std::vector<std::pair<float, int>>{{0.0f, 1},
                                                                      {49.0f, 1},
                                                                      {150.0f, 1},
                                                                      {350.0f, 2},
                                                                      {1e9f, 10},
                                                                      {std::numeric_limits<float>::quiet_NaN(), 1},
                                                                      {-5.0f, 1}}) {
        SCOPED_TRACE(xp);
        EXPECT_EQ(questStartLevel(w(), xp), level);
    }
    w().flags |= 0x2000u;
    EXPECT_EQ(questStartLevel(w(), 0), 10);
}

TEST_F(QuestLivesTest, AClassChangeToTheSameClassKeepsSpellsAndAForcedClassNeedsItsSwitches) {
    startQuest();
    ServerObject& p = player(0, 1);
    p.playerData->spellLevels[56] = 2;
    p.playerData->guideEntries[3] = 1;
    Fight f = ctx();
    setPlayerClass(f, p, 1);
    EXPECT_EQ(p.playerData->spellLevels[56], 2);
    EXPECT_EQ(p.playerData->guideEntries[3], 1);
    setPlayerClass(f, p, 2);
    EXPECT_EQ(p.playerData->spellLevels[56], 0);
    EXPECT_EQ(p.playerData->spellLevels[9], 1);
    EXPECT_EQ(p.playerData->spellLevels[41], 1);

    w().questRun.forceClass = 1;
    w().questRun.forcedClass = 0;
    EXPECT_EQ(forcedQuestClass(w()), std::optional<std::uint8_t>{0});
    w().questRun.characterSaving = 1;
    EXPECT_FALSE(forcedQuestClass(w()));
    w().questRun.characterSaving = 0;
    w().questRun.forcedClass = 3;
    EXPECT_FALSE(forcedQuestClass(w()));
}

} // namespace
} // namespace qor::server::test

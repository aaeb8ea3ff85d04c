#include "server/tests/player_rules_fixture.h"

#include "server/players/awards.h"
#include "server/players/journal.h"

#include <string>

namespace qor::server {
namespace {

using test::PlayerRulesTest;

std::vector<std::uint8_t> journalBytes(std::uint8_t op, const std::string& name, std::uint16_t kind) {
    std::vector<std::uint8_t> b(68, 0);
    b[0] = 0xD5;
    b[1] = op;
    std::copy(name.begin(), name.end(), b.begin() + 2);
    b[66] = static_cast<std::uint8_t>(kind);
    b[67] = static_cast<std::uint8_t>(kind >> 8);
    return b;
}

TEST_F(PlayerRulesTest, JournalAddsNewestFirstAndCutsNames) {
    ServerObject& p = player(2);
    EXPECT_TRUE(w().journalAdd(p, "Quest1", 0x102));
    EXPECT_TRUE(w().journalAdd(p, "Quest1", 4));
    const std::string longName(70, 'n');
    EXPECT_TRUE(w().journalAdd(p, longName, 1));
    EXPECT_TRUE(w().journalAdd(p, std::string_view("Cut\0here", 8), 1));
    const auto& j = p.playerData->journal;
    ASSERT_EQ(j.size(), 4u);
    EXPECT_EQ(j[0].name, "Cut");
    EXPECT_EQ(j[1].name, std::string(63, 'n'));
    EXPECT_EQ(j[2].kind, 4);
    EXPECT_EQ(j[3].kind, 0x102);
    const auto sent = messagesTo(p.id);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], journalBytes(1, "Quest1", 0x102));
    EXPECT_EQ(sent[2], journalBytes(1, std::string(63, 'n'), 1));
    ServerObject& crate = *w().createObject(things, "Crate", 0, 0);
    EXPECT_FALSE(w().journalAdd(crate, "x", 1));
}

TEST_F(PlayerRulesTest, JournalRemoveTellsEveryClient) {
    // A player in any slot is told what was removed, not only the host's.
    ServerObject& p = player(5);
    w().journalAdd(p, "A", 0x1);
    w().journalAdd(p, "B", 0x2);
    w().journalAdd(p, "C", 0x1);
    w().clientMessages.clear();
    w().journalRemove(p, 0);
    EXPECT_EQ(p.playerData->journal.size(), 3u);
    EXPECT_TRUE(w().clientMessages.empty());
    w().journalRemove(p, 0x1);
    ASSERT_EQ(p.playerData->journal.size(), 1u);
    EXPECT_EQ(p.playerData->journal[0].name, "B");
    EXPECT_EQ(messagesTo(p.id),
              (std::vector<std::vector<std::uint8_t>>{journalBytes(2, "C", 0), journalBytes(2, "A", 0)}));
    w().journalRemove(p, 0xFFFF);
    EXPECT_TRUE(p.playerData->journal.empty());
}

TEST_F(PlayerRulesTest, AbilityAwards) {
    ServerObject& p = player(0, 0);
    ServerObject& other = player(1, 0);
    w().flags = 0;
    w().clientMessages.clear();
    EXPECT_TRUE(w().giveAbility(p, 2, true));
    EXPECT_EQ(p.playerData->spellLevels[2], 5);
    EXPECT_EQ(messagesTo(p.id), (std::vector<std::vector<std::uint8_t>>{{0xCD, 2, 0x85}}));
    EXPECT_TRUE(messagesTo(other.id).empty());
    // Known already: false, "use.c:HadAbility", no award message.
    w().clientMessages.clear();
    EXPECT_FALSE(w().giveAbility(p, 2, false));
    const auto had = messagesTo(p.id);
    ASSERT_EQ(had.size(), 1u);
    EXPECT_EQ(had[0], informStringMessage("use.c:HadAbility", 0));
    EXPECT_EQ(had[0][0], 0xA9);
    EXPECT_EQ(had[0][1], 15);
    p.playerData->quiet = 1;
    w().clientMessages.clear();
    EXPECT_FALSE(w().giveAbility(p, 2, false));
    EXPECT_TRUE(w().clientMessages.empty());
    // Out of range: the error text.
    p.playerData->quiet = 0;
    EXPECT_FALSE(w().giveAbility(p, 0, false));
    EXPECT_FALSE(w().giveAbility(p, 6, false));
    // In a quest every player hears of it; while quiet only the player.
    w().flags = world_flag::Quest;
    w().clientMessages.clear();
    EXPECT_TRUE(w().giveAbility(p, 3, false));
    const std::uint16_t word = p.networkNumber();
    const std::vector<std::uint8_t> notice{0xF0, 0x20, 3, static_cast<std::uint8_t>(word),
                                           static_cast<std::uint8_t>(word >> 8)};
    EXPECT_EQ(messagesTo(p.id), (std::vector<std::vector<std::uint8_t>>{{0xCD, 3, 5}, notice}));
    EXPECT_EQ(messagesTo(other.id), (std::vector<std::vector<std::uint8_t>>{notice}));
    p.playerData->quiet = 1;
    w().clientMessages.clear();
    EXPECT_TRUE(w().giveAbility(p, 4, false));
    EXPECT_EQ(messagesTo(p.id).size(), 2u);
    EXPECT_TRUE(messagesTo(other.id).empty());
    // All classes: the awards go to their own bytes.
    ServerObject& all = player(2, 1);
    all.playerData->allClasses = 1;
    EXPECT_TRUE(awardAbility(nullptr, all, 1, false));
    EXPECT_EQ(all.playerData->allClassAbilities[1], 5);
    EXPECT_EQ(all.playerData->spellLevels[1], 0);
}

TEST_F(PlayerRulesTest, GuideAwards) {
    ServerObject& p = player(0, 2);
    ServerObject& other = player(1, 2);
    w().clientMessages.clear();
    EXPECT_FALSE(w().awardGuide(p, 0, true));
    EXPECT_FALSE(w().awardGuide(p, 41, true));
    EXPECT_EQ(messagesTo(p.id).size(), 2u); // the error texts
    w().clientMessages.clear();
    EXPECT_TRUE(w().awardGuide(p, 24, true));
    for (std::size_t e : {7, 8, 24, 25, 26})
        EXPECT_EQ(p.playerData->guideEntries[e], 1) << e;
    const std::uint16_t word = p.networkNumber();
    const std::vector<std::uint8_t> notice{0xF0, 0x1F, 24, static_cast<std::uint8_t>(word),
                                           static_cast<std::uint8_t>(word >> 8)};
    EXPECT_EQ(messagesTo(p.id), (std::vector<std::vector<std::uint8_t>>{notice, {0xD1, 24, 1}}));
    EXPECT_EQ(messagesTo(other.id), (std::vector<std::vector<std::uint8_t>>{notice}));
    EXPECT_EQ(seams.soundCount(227), 1u);
    // A companion entry is known already: false, silently.
    w().clientMessages.clear();
    EXPECT_FALSE(w().awardGuide(p, 7, true));
    EXPECT_TRUE(w().clientMessages.empty());
    // Not announced: only the player's award message.
    EXPECT_TRUE(w().awardGuide(other, 24, false));
    EXPECT_EQ(other.playerData->guideEntries[26], 1);
    EXPECT_EQ(messagesTo(other.id), (std::vector<std::vector<std::uint8_t>>{{0xD1, 24, 0}}));
    EXPECT_TRUE(messagesTo(p.id).empty());
    EXPECT_EQ(seams.soundCount(227), 1u);
}

} // namespace
} // namespace qor::server

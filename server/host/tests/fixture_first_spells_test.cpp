// A new wizard's and conjurer's first spells on the fixture folder's first
// maps: the map hands them the spell books of their class one after
// another, and each spell is learnt as a first award, the kind whose entry
// flies from the client's book into its spell bar.

#include "server/host/tests/fixture_folder_host.h"

#include "server/world/player_data.h"

#include "qor/things/spells.h"

#include <string>
#include <vector>

namespace qor::server::test {
namespace {

class FixtureFirstSpellsTest : public FixtureFolderHostTest {};

TEST_F(FixtureFirstSpellsTest, TheFirstMapsTeachTheirClassesFirstSpellsAsFirstAwards) {
    struct Case {
        const char* map;
        std::uint8_t playerClass;
        std::vector<std::uint8_t> spells; // in the order they come
    };
    const Case cases[] = {
        {"Wiz01a", 1, {27, 4, 41}},
        {"Con01a", 2, {static_cast<std::uint8_t>(qor::things::spellId("SPELL_FIST").value_or(0)), 41}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        clients.clear();
        hostFolderMap(c.map, false, [](GameHost::Options& o) { o.solo = true; });
        // The solo game's own player, the host's local client (the first to
        // join comes from port 40000).
        host->setLocalClient(0x7F000001, 40000, true);
        TestClient& player = join(u"Newcomer", c.playerClass);
        arrive(player);
        // As a new character's file leaves him: no spell known yet.
        ServerObject* unit = host->playerObject(static_cast<std::uint8_t>(player.connection.channel.peerId));
        ASSERT_NE(unit, nullptr);
        unit->playerData->spellLevels.fill(0);
        // Each flight holds the game; here nothing answers, so the awards
        // come as the frames run.
        for (int i = 0; i < 400 && player.count(0x6F) < c.spells.size(); ++i)
            turn();
        const std::vector<Bytes> awards = player.messagesWithCode(0x6F);
        ASSERT_EQ(awards.size(), c.spells.size());
        for (std::size_t i = 0; i < awards.size(); ++i) {
            EXPECT_EQ(awards[i][1], c.spells[i]) << i;
            EXPECT_EQ(awards[i][2], 1) << "the first level";
            EXPECT_EQ(awards[i][3], 0x81) << "announced, and flying to the bar";
        }
        for (const std::uint8_t spell : c.spells)
            EXPECT_EQ(unit->playerData->spellLevels[spell], 1);
        // The books are read and gone.
        EXPECT_EQ(find("SpellBook"), nullptr);
    }
}

} // namespace
} // namespace qor::server::test

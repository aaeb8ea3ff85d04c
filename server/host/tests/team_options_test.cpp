// The hosting player's teams page: the team switches, locked switches,
// moving players by name, the host's own player and renaming a team.

#include "server/host/tests/host_fixture.h"

#include "server/host/teams.h"

#include "server/world/player_data.h"
#include "server/world/world.h"

namespace qor::server::test {
namespace {

class TeamOptionsTest : public HostTest {
protected:
    World& w() { return host->world(); }
    ServerObject& unitOf(TestClient& c) { return *w().objectById(hosted(c)->objectId); }
    std::size_t queuedTeamMessages(std::uint8_t subCode) {
        std::size_t n = 0;
        for (const OutgoingMessage& m : w().clientMessages)
            if (m.bytes.size() >= 2 && m.bytes[0] == 0xC4 && m.bytes[1] == subCode)
                ++n;
        return n;
    }
    Team& newTeam(std::u16string name) {
        Team* t = addTeam(w(), 0);
        t->setName(name.size(), name.data(), 0);
        return *t;
    }
};

TEST_F(TeamOptionsTest, TheTeamSwitches) {
    start();
    TestClient& a = join(u"Alice");
    arrive(a);
    // Dealing needs a team to deal into.
    host->setAutoAssign(true);
    EXPECT_EQ(host->teamsView().autoAssign, 0);
    EXPECT_EQ(teamCount(w()), 0u);

    host->setTeamPlay(true);
    TeamsView v = host->teamsView();
    EXPECT_EQ(v.teamPlay, 1);
    EXPECT_GE(v.teams.size(), 2u);
    host->setAutoAssign(true);
    EXPECT_EQ(host->teamsView().autoAssign, 1);
    EXPECT_NE(unitOf(a).team, 0);
    ASSERT_EQ(host->teamsView().players.size(), 1u);
    EXPECT_EQ(host->teamsView().players[0].team, unitOf(a).team);

    w().clientMessages.clear();
    host->setTeamPlay(false);
    EXPECT_EQ(teamCount(w()), 0u);
    EXPECT_EQ(host->teamsView().teamPlay, 0);
    EXPECT_EQ(queuedTeamMessages(7), 1u);
    host->setTeamPlay(false); // already off: nothing more
    EXPECT_EQ(queuedTeamMessages(7), 1u);

    host->setTeamDamage(true);
    EXPECT_EQ(host->teamsView().teamDamage, 1);
    host->setTeamDamage(false);
    EXPECT_EQ(host->teamsView().teamDamage, 0);
}

TEST_F(TeamOptionsTest, LockedSwitchesAreLeftAlone) {
    GameHost::Options o = baseOptions();
    o.lockedSwitches = 0x4 | 0x1;
    start(o);
    TestClient& a = join(u"Alice");
    arrive(a);
    host->setTeamPlay(true);
    EXPECT_EQ(teamCount(w()), 0u);
    Team& red = newTeam(u"Red");
    host->moveToTeam({"Alice"}, red.id);
    ASSERT_EQ(unitOf(a).team, red.id);
    newTeam(u"Blue");
    for (int i = 0; i < 8; ++i)
        host->reshuffleTeams();
    EXPECT_EQ(unitOf(a).team, red.id);
    host->setTeamDamage(true);
    EXPECT_EQ(host->teamsView().teamDamage, 0);
    EXPECT_EQ(host->teamsView().lockedSwitches, 0x5u);
}

TEST_F(TeamOptionsTest, MovingPlayersByTheirExactName) {
    start();
    TestClient& a = join(u"Twin");
    TestClient& b = join(u"Other");
    TestClient& c = join(u"Third");
    arrive(a);
    arrive(b);
    arrive(c);
    hosted(b)->name = "Twin"; // two clients of one name
    Team& red = newTeam(u"Red");
    Team& blue = newTeam(u"Blue");
    host->moveToTeam({"twin"}, red.id);
    EXPECT_EQ(unitOf(a).team, 0);
    host->moveToTeam({"Twin", "Third"}, 99); // no such team
    EXPECT_EQ(unitOf(a).team, 0);
    host->moveToTeam({"Twin"}, red.id);
    EXPECT_EQ(unitOf(a).team, red.id);
    EXPECT_EQ(unitOf(b).team, red.id);
    EXPECT_EQ(unitOf(c).team, 0);
    // Members switch rather than join again.
    host->moveToTeam({"Twin"}, blue.id);
    EXPECT_EQ(unitOf(a).team, blue.id);
    EXPECT_EQ(teamMemberCount(w(), red), 0u);
    EXPECT_EQ(teamMemberCount(w(), blue), 2u);
}

TEST_F(TeamOptionsTest, TheHostsOwnPlayerJoinsAnExistingTeamWithoutAFlag) {
    start();
    TestClient& me = join(u"Host");
    arrive(me);
    ServerObject& unit = unitOf(me);
    host->joinTeamLocal(unit.id, 5);
    EXPECT_EQ(teamCount(w()), 0u); // no team is made
    Team& red = newTeam(u"Red");
    Team& blue = newTeam(u"Blue");
    unit.playerData->weaponClasses |= 0x1; // carrying a flag
    host->joinTeamLocal(unit.id, red.id);
    EXPECT_EQ(unit.team, 0);
    unit.playerData->weaponClasses &= ~0x1u;
    host->joinTeamLocal(unit.id, red.id);
    EXPECT_EQ(unit.team, red.id);
    host->joinTeamLocal(unit.id, blue.id);
    EXPECT_EQ(unit.team, blue.id);
    EXPECT_EQ(teamMemberCount(w(), red), 0u);
}

TEST_F(TeamOptionsTest, RenamingATeam) {
    start();
    Team& red = newTeam(u"Red");
    newTeam(u"Blue");
    struct Row {
        const char* name;
        std::u16string kept;
    };
    const std::vector<Row> rows = {
        {"RED", u"Red"},   // its own name in other letter case
        {"blue", u"Red"},  // another team's
        {"", u"Red"},      // empty
        {"Reds", u"Reds"}, //
        {"Ro\xC3\xBFge", u"Ro\u00ffge"},
        {"A very long team name indeed", u"A very long team na"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        host->renameTeamAs(red.id, r.name);
        EXPECT_EQ(red.name, r.kept);
    }
    host->renameTeamAs(77, "Nobody");
    EXPECT_EQ(host->teamsView().teams.size(), 2u);
    EXPECT_EQ(host->teamsView().teams[0].name, "A very long team na");
}

} // namespace
} // namespace qor::server::test

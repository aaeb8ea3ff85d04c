// The live view's marks of an edit session: the roster's members found among
// the game's players, by the editors list's objects or by their names, in
// their roster colours, and the editors whose chat goes to the session.
#include "qorsdl/src/app/session_markers.h"

#include "mapedit/session/tests/client_fixture.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

using qor::mapedit::SessionEditorState;
using qor::mapedit::SessionKind;
using qor::mapedit::SessionRosterEntry;

class SessionMarkers : public qor::mapedit::testing::ClientTest {
protected:
    qor::client::World world;
    LiveScene scene;

    void player(std::uint16_t id, std::string name) {
        world.players[id].id = id;
        world.players[id].name = std::move(name);
    }
};

TEST_F(SessionMarkers, MembersAreTheirObjectsOrTheOnePlayerOfTheirName) {
    player(10, "Ann");
    player(11, "Bo");
    player(12, "Twin");
    player(13, "Twin");
    player(14, "Outsider");
    // Not yet joined: nothing is marked.
    sessionMarkers(&client, world, scene);
    EXPECT_FALSE(scene.editSessionJoined);
    joinInStep(qor::mapedit::testing::fiveBarrels());
    say(SessionKind::Roster, qor::mapedit::encodeSessionRoster({{0, 3, 4, false, "Hostess"},
                                                                {2, 2, 1, false, "Ann"},
                                                                {3, 1, 2, false, "Bo"},
                                                                {4, 1, 3, false, "Twin"},
                                                                {5, 1, 5, true, "Nobody here"}}));
    // The host edits as an object whose player has another name; Ann's
    // member idles.
    say(SessionKind::Editors, qor::mapedit::encodeSessionEditors({{0, 20, 0}, {2, 10, 1}}));
    sessionMarkers(&client, world, scene);
    EXPECT_TRUE(scene.editSessionJoined);
    std::vector<std::array<int, 3>> marks;
    for (const RosterEntry& e : scene.roster)
        marks.push_back({e.playerId, e.colour, e.state});
    // The host by its object, Ann by hers (idle), Bo by his name; the twins'
    // name fits two players and a name nobody carries fits none.
    EXPECT_EQ(marks, (std::vector<std::array<int, 3>>{{20, 4, 0}, {10, 1, 1}, {11, 2, 0}}));
    EXPECT_EQ(scene.sessionEditors, (std::set<std::uint16_t>{10, 20}));
    // Outside a session nothing stays of them.
    sessionMarkers(nullptr, world, scene);
    EXPECT_FALSE(scene.editSessionJoined);
    EXPECT_TRUE(scene.roster.empty());
    EXPECT_TRUE(scene.sessionEditors.empty());
}

} // namespace
} // namespace qorsdl

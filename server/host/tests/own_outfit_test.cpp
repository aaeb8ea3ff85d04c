// What a new player wears reaches his own client: he is dressed as he is
// accepted, before his client hears what is sent to everybody, so his client
// must learn his outfit when it is welcomed, or his doll stands bare. Checked
// on the fixture folder's maps with a client world fed every message the
// host sent.

#include "server/host/tests/client_replica.h"
#include "server/host/tests/fixture_folder_host.h"

#include <string>

namespace qor::server::test {
namespace {

class OwnOutfitTest : public FixtureFolderHostTest {
protected:
    // Every class joins in turn; each client is checked against his unit.
    void everyClassSeesHisOwnOutfit() {
        for (std::uint8_t cls = 0; cls < 3; ++cls) {
            SCOPED_TRACE("class " + std::to_string(cls));
            TestClient& c = join(u"Newcomer" + std::u16string(1, static_cast<char16_t>(u'A' + cls)), cls);
            arrive(c);
            HostedPlayer* h = hosted(c);
            ASSERT_NE(h, nullptr);
            const ServerObject* unit = host->world().objectById(h->objectId);
            ASSERT_TRUE(unit && unit->playerData);
            ASSERT_NE(unit->playerData->armourClasses | unit->playerData->weaponClasses, 0u) << "the host dressed him";
            expectOwnOutfitAsWorn(replicaOf(things, c), *unit);
        }
    }
};

TEST_F(OwnOutfitTest, EveryClassJoiningADeathmatchSeesWhatHeWears) {
    hostFolderMap("Arena2", true);
    everyClassSeesHisOwnOutfit();
}

TEST_F(OwnOutfitTest, ANewSoloCharacterOfEveryClassSeesWhatHeWears) {
    for (std::uint8_t cls = 0; cls < 3; ++cls) {
        SCOPED_TRACE("class " + std::to_string(cls));
        clients.clear();
        hostFolderMap("War01a", true, [&](GameHost::Options& o) {
            o.solo = true;
            o.saveFolder = folder / "game";
        });
        TestClient& c = join(u"Hero", cls);
        arrive(c);
        HostedPlayer* h = hosted(c);
        ASSERT_NE(h, nullptr);
        const ServerObject* unit = host->world().objectById(h->objectId);
        ASSERT_TRUE(unit && unit->playerData);
        ASSERT_NE(unit->playerData->weaponClasses, 0u) << "the solo kit's weapon";
        expectOwnOutfitAsWorn(replicaOf(things, c), *unit);
    }
}

} // namespace
} // namespace qor::server::test

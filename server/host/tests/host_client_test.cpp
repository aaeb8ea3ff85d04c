// What the world assumes of the local front end when the front end leaves
// a question or an effect at its base form.

#include "server/host/tests/host_fixture.h"

#include "server/world/host_client.h"

namespace qor::server::test {
namespace {

TEST_F(HostTest, TheHostClientsBaseAnswersAreTheDefaults) {
    start();
    TestClient& c = join(u"Front");
    ServerObject& speaker = *host->world().objectById(hosted(c)->objectId);
    HostClient base;
    bool faded = false;
    base.fadeToBlack(30, true, [&] { faded = true; });
    EXPECT_TRUE(faded); // done at once
    EXPECT_FALSE(base.dialogShown());
    EXPECT_FALSE(base.conversationBusy());
    EXPECT_FALSE(base.keepsConversation());
    EXPECT_FALSE(base.refusesConversation(speaker, true, 1));
    EXPECT_EQ(base.itemAllowance(7, 1), 2147483647);
    EXPECT_FALSE(base.keepsMapEntry(3, 4));
    EXPECT_FALSE(base.knowsObject(0x8005, host->world()));
    EXPECT_FALSE(base.saveMustWait());
    EXPECT_FALSE(base.holdsPause());
    EXPECT_FALSE(base.playerMustStay());
    // The effects do nothing and throw nothing.
    base.blind();
    base.unblind();
    base.setMapDrawn(false);
    base.wideScreen(true);
    base.playMapIntro(false);
    base.endGame(1);
    base.musicPush();
    base.musicPop();
    base.music(1, 100);
    base.playVoice("line", 100);
    base.stopAllFades();
}

} // namespace
} // namespace qor::server::test

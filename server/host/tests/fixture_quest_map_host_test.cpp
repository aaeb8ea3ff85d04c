// A quest's map of the fixture folder hosted as the command line hosts any
// map (a deathmatch by default): the map makes a quest of the game, the
// host says so from the start, a joiner without a quest character is told
// why he is turned away, and one with a quest character gets in and plays.

#include "server/host/tests/fixture_folder_host.h"

#include "server/world/text_messages.h"

#include "qor/strings/text_conversion.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qor::server::test {
namespace {

class FixtureQuestMapHostTest : public FixtureFolderHostTest {
protected:
    std::vector<std::string> printed;

    void hostAsAPlainGame(const char* map) {
        clients.clear();
        printed.clear();
        hostFolderMap(map, false, [this](GameHost::Options& o) {
            o.gameFlags = 0x100;
            o.logSink = [this](const std::string& line) { printed.push_back(line); };
        });
    }
    bool printedLine(const std::string& line) const {
        return std::find(printed.begin(), printed.end(), line) != printed.end();
    }
    // The chat line the host sends a joiner it turns away.
    static bool toldInWords(const TestClient& c, const std::string& words) {
        const Bytes line = packText16(qor::strings::toUtf16(words), 0x10);
        const std::vector<Bytes> texts = c.messagesWithCode(line[0]);
        return std::find(texts.begin(), texts.end(), line) != texts.end();
    }
    // What a client with a quest character and no file of his own uploads:
    // an empty section list.
    void uploadNewCharacter(const TestClient& c) {
        qor::net::XferChannel::Completed done;
        done.peer = c.connection.channel.peerId;
        done.kind = 3;
        done.name = "SAVE_SERVER";
        done.data = Bytes(8, 0);
        host->receiveCharacter(done);
    }
};

TEST_F(FixtureQuestMapHostTest, AQuestsMapHostedAsAPlainGameIsAQuestThatSaysSoAndTellsAPlainJoinerWhy) {
    hostAsAPlainGame("QuestB");
    ASSERT_TRUE(host->world().flags & world_flag::Quest) << "the map's kind makes the game a quest";
    EXPECT_TRUE(
        printedLine("QuestB.map is a quest's map: this game is a quest, which players join with quest "
                    "characters"))
        << testing::PrintToString(printed);

    TestClient& plain = join(u"Plainy");
    turns(3);
    EXPECT_EQ(hosted(plain), nullptr) << "no player without a quest character";
    EXPECT_TRUE(toldInWords(plain,
                            "The host refused the join: this game is a quest (on QuestB.map): it takes "
                            "quest characters only."));
    EXPECT_TRUE(
        printedLine("join refused for Plainy: this game is a quest (on QuestB.map): it takes quest "
                    "characters only"))
        << testing::PrintToString(printed);

    // A quest character comes in, his new character is taken, and his press
    // takes him from watching into the quest.
    TestClient& quester = join(u"Questy", 0, true);
    arrive(quester);
    HostedPlayer* h = hosted(quester);
    ASSERT_NE(h, nullptr) << "the quest character joins";
    ServerObject* unit = host->world().objectById(h->objectId);
    ASSERT_TRUE(unit && unit->playerData);
    EXPECT_EQ(unit->playerData->loading, 1) << "his character is awaited";
    uploadNewCharacter(quester);
    EXPECT_EQ(unit->playerData->loading, 0) << "his character was taken";
    EXPECT_TRUE(unit->playerData->stateFlags & 0x1) << "he watches first";
    unit->playerData->inputs = {{6, 0, 1}};
    for (int i = 0; i < 90 && (unit->playerData->stateFlags & 0x1); ++i)
        turn();
    EXPECT_EQ(unit->playerData->questState, 1u) << "he takes part";
    EXPECT_FALSE(unit->playerData->stateFlags & 0x1) << "he plays";
}

// A map of another kind makes no quest and says nothing of one; there a
// quest character is the one turned away, in words.
TEST_F(FixtureQuestMapHostTest, APlainMapTurnsAQuestCharacterAwayInWords) {
    hostAsAPlainGame("Estate");
    ASSERT_FALSE(host->world().flags & world_flag::Quest);
    EXPECT_TRUE(std::none_of(printed.begin(), printed.end(),
                             [](const std::string& l) { return l.find("quest's map") != std::string::npos; }));
    TestClient& quester = join(u"Questy", 0, true);
    turns(3);
    EXPECT_EQ(hosted(quester), nullptr);
    EXPECT_TRUE(toldInWords(quester,
                            "The host refused the join: a quest character plays quests only, and this game is no "
                            "quest."));
    EXPECT_TRUE(printedLine("join refused for Questy: a quest character plays quests only, and this game is no quest"));
    TestClient& plain = join(u"Plainy");
    arrive(plain);
    EXPECT_NE(hosted(plain), nullptr) << "a plain joiner plays the plain map";
}

} // namespace
} // namespace qor::server::test

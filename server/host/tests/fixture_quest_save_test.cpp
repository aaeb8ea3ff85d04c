// A quest hosted on the fixture folder keeps its guests' characters: the
// host's save of the folder's quest characters, asked for as a guest quits,
// is a whole character the guest's own writer keeps.

#include "server/host/tests/fixture_folder_host.h"

#include "server/saves/player_sections.h"

#include "qor/player/kept_character_files.h"
#include "qor/player/player_file.h"

namespace qor::server::test {
namespace {

class FixtureQuestSaveTest : public FixtureFolderHostTest {
protected:
    void SetUp() override {
        hostFolderMap("So_Druid");
        // Hosted again as this program hosts a quest: its players' characters are kept.
        GameHost::Options o = baseOptions();
        o.monsters = &*monsters;
        o.gameData = &*folderRules;
        o.characterSaving = 1;
        o.logSink = [this](const std::string& line) { hostLines.push_back(line); };
        host = std::make_unique<GameHost>(things, folder / "game" / "maps" / "So_Druid" / "So_Druid.map", o);
        host->world().flags |= world_flag::Quest;
    }
    std::vector<std::string> hostLines;
    Bytes sentSave() {
        Bytes sent;
        for (const auto& slot : host->xfers_.outgoing())
            if (slot.size != 0 && slot.name == "SAVEDATA")
                for (const auto& chunk : slot.chunks)
                    sent.insert(sent.end(), chunk.bytes.begin(), chunk.bytes.end());
        return sent;
    }

    // The folder's quest character of the class joins, is taken, asks for
    // its save, and the guest's writer (not forced: another program hosts)
    // keeps what comes.
    void saveKept(const char* file, std::uint8_t cls) {
        TestClient& guest = join(u"Guest", cls, true);
        arrive(guest);
        ASSERT_NE(hosted(guest), nullptr) << "not joined";
        ServerObject* unit = host->world().objectById(hosted(guest)->objectId);
        ASSERT_NE(unit, nullptr);
        upload(guest, file);
        ASSERT_NE(hosted(guest), nullptr)
            << "the quest refused the folder's quest character: " << ::testing::PrintToString(hostLines);
        ASSERT_EQ(unit->playerData->loading, 0) << "not applied";
        guest.send({0xC1, 0, 0});
        turns(2);
        const Bytes save = sentSave();
        ASSERT_FALSE(save.empty()) << "no save sent";
        EXPECT_NE(save, Bytes(8, 0)) << "the host keeps no characters";
        EXPECT_GE(save.size(), 700u);
        const auto parsed = splitPlayerSections(save.data(), save.size());
        ASSERT_TRUE(parsed);
        EXPECT_NE(parsed->find(qor::player::inventorySection), nullptr);
        const std::filesystem::path kept = folder / "kept" / file;
        EXPECT_EQ(qor::player::writeCharacterFile(folder / "kept", kept, save.data(), save.size(), false),
                  qor::player::characterWritten);
    }
};

TEST_F(FixtureQuestSaveTest, AQuestWarriorsSaveIsAWholeCharacterHisWriterKeeps) {
    saveKept("Quester.plr", 0);
}

TEST_F(FixtureQuestSaveTest, AQuestWizardsSaveIsAWholeCharacterHisWriterKeeps) {
    saveKept("QuestWizard.plr", 1);
}

} // namespace
} // namespace qor::server::test

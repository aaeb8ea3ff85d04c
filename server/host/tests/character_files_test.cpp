// Character files between host and client: an upload applied to the
// player and the mode told, uploads refused, and the save a client is sent.

#include "server/host/tests/host_fixture.h"

#include "server/saves/player_collect.h"
#include "server/saves/player_sections.h"
#include "server/world/text_messages.h"

#include "qor/player/list_sections.h"
#include "qor/player/player_file.h"

#include <algorithm>

namespace qor::server::test {
namespace {

class CharacterFileTest : public HostTest {
protected:
    std::vector<std::pair<std::uint8_t, bool>> told;
    std::uint8_t peerOf(const TestClient& c) { return c.connection.channel.peerId; }
    ServerObject& unit(TestClient& c) { return *host->world().objectById(hosted(c)->objectId); }
    GameHost::Options options() {
        GameHost::Options o = baseOptions();
        o.onCharacterReceived = [this](GameHost&, std::uint8_t peer, bool ok) { told.emplace_back(peer, ok); };
        return o;
    }
    Fight fight() { return host->simulation().fight(host->world().frame); }
    // The sections of a player as the host collects them, as a client sends them back.
    Bytes characterOf(ServerObject& player) {
        Fight ctx = fight();
        const auto file = collectPlayerFile(ctx, player);
        EXPECT_TRUE(file.has_value());
        return file ? encodePlayerSections(*file) : Bytes{};
    }
    void upload(TestClient& c, Bytes bytes) {
        qor::net::XferChannel::Completed done;
        done.peer = peerOf(c);
        done.kind = 3;
        done.name = "CHAR";
        done.data = std::move(bytes);
        host->receiveCharacter(done);
    }
};

TEST_F(CharacterFileTest, AnUploadIsAppliedAndTheModeTold) {
    start(options());
    TestClient& a = join(u"Alice");
    TestClient& b = join(u"Bob");
    arrive(a);
    arrive(b);
    const Bytes file = characterOf(unit(a));
    ASSERT_FALSE(file.empty());
    upload(b, file);
    ASSERT_NE(hosted(b), nullptr);
    EXPECT_EQ(told, (std::vector<std::pair<std::uint8_t, bool>>{{peerOf(b), true}}));
    EXPECT_EQ(unit(b).playerData->playerName, u"Alice");
    // Other transfer kinds are no character.
    qor::net::XferChannel::Completed motd;
    motd.peer = peerOf(b);
    motd.kind = 1;
    motd.data = file;
    host->receiveCharacter(motd);
    EXPECT_EQ(told.size(), 1u);
}

TEST_F(CharacterFileTest, AQuestCharacterIsRefusedOutsideAQuestWithTheKindReason) {
    start(options());
    TestClient& a = join(u"Alice");
    TestClient& b = join(u"Bob");
    arrive(a);
    arrive(b);
    // A quest character: collected while the world plays a quest.
    World& w = host->world();
    const std::uint32_t flags = w.flags;
    w.flags = (flags & ~world_flag::ModeMask) | world_flag::Quest;
    unit(a).playerData->questState = 1;
    const Bytes quest = characterOf(unit(a));
    w.flags = flags;
    ASSERT_FALSE(quest.empty());
    upload(b, quest);
    EXPECT_EQ(hosted(b), nullptr);
    EXPECT_EQ(b.count(0xC5), 0u); // reason 1: no kick notification
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(w.flags, flags);
}

// A character refused for its kind is dropped, and its player is told why
// first, in plain words: a quest character outside a quest, and the other
// way round (a fixture's solo wizard joining a quest was dropped with no
// word in his log or on his screen).
class RefusedCharacterTest : public CharacterFileTest {
protected:
    void refuse(bool questCharacter, const std::u16string& words) {
        start(options());
        TestClient& a = join(u"Alice");
        arrive(a);
        World& w = host->world();
        const std::uint32_t flags = w.flags;
        const std::uint32_t quest = (flags & ~world_flag::ModeMask) | world_flag::Quest;
        if (questCharacter) {
            w.flags = quest;
            unit(a).playerData->questState = 1;
        }
        const Bytes file = characterOf(unit(a));
        w.flags = questCharacter ? flags : quest;
        ASSERT_FALSE(file.empty());
        TestClient& b = join(u"Bob", 0, !questCharacter);
        arrive(b);
        upload(b, file);
        turns(2);
        EXPECT_EQ(hosted(b), nullptr);
        const Bytes why = packText16(words, 0x10);
        const std::vector<Bytes> texts = b.messagesWithCode(why[0]);
        EXPECT_NE(std::find(texts.begin(), texts.end(), why), texts.end()) << texts.size() << " texts";
        EXPECT_TRUE(told.empty());
    }
};

TEST_F(RefusedCharacterTest, AQuestCharacterOutsideAQuestIsToldWhy) {
    refuse(true, u"The host refused your character: a quest character plays quests only.");
}

TEST_F(RefusedCharacterTest, AnotherCharacterInAQuestIsToldWhy) {
    refuse(false, u"The host refused your character: this quest takes only characters made for quests.");
}

// A quest character's spell or field-guide name is the player's to choose:
// one holding line breaks stays within the host's one log line of the
// refusal, escaped, and forges no line of its own.
TEST_F(CharacterFileTest, ARefusedCharactersNamesStayWithinItsLogLine) {
    const std::string forged = "Admin\n[00:00:00] join refused for Admin: forged line\r";
    struct Row {
        const char* what;
        std::uint32_t section;
        Bytes data;
    };
    qor::player::Spellbook book;
    book.entries = std::vector<qor::player::Spellbook::Entry>{{forged, 1}};
    qor::player::FieldGuide guide;
    guide.names = std::vector<std::string>{forged};
    const Row rows[] = {
        {"spell", qor::player::spellbookSection, qor::player::writeSpellbookSection(book)},
        {"field guide", 8, qor::player::writeFieldGuideSection(guide)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        clients.clear();
        std::vector<std::string> log;
        GameHost::Options o = options();
        o.logSink = [&log](const std::string& line) { log.push_back(line); };
        start(o);
        World& w = host->world();
        w.flags = (w.flags & ~world_flag::ModeMask) | world_flag::Quest;
        TestClient& a = join(u"Admin", 1, true);
        arrive(a);
        unit(a).playerData->questState = 1;
        Fight ctx = fight();
        std::optional<qor::player::PlayerFile> file = collectPlayerFile(ctx, unit(a));
        ASSERT_TRUE(file.has_value());
        if (qor::player::PlayerFile::Section* known = file->find(r.section))
            known->data = r.data;
        else
            file->sections.push_back({r.section, r.data});
        TestClient& b = join(u"Mallory", 1, true);
        arrive(b);
        log.clear();
        upload(b, encodePlayerSections(*file));
        turns(2);
        EXPECT_EQ(hosted(b), nullptr) << "refused";
        std::size_t refusals = 0;
        for (const std::string& line : log) {
            EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
            // The forged text is there only escaped, inside the refusal.
            if (line.find("[00:00:00]") != std::string::npos) {
                EXPECT_NE(line.find("Admin\\n[00:00:00] join refused for Admin: forged line\\r"), std::string::npos)
                    << line;
            }
            refusals += line.rfind("character refused for Mallory: ", 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(refusals, 1u) << ::testing::PrintToString(log);
    }
}

TEST_F(CharacterFileTest, GarbageInAQuestDropsWithTheNoticeAndTellsTheMode) {
    start(options());
    host->world().flags |= world_flag::Quest;
    TestClient& q = join(u"Quester", 0, true);
    arrive(q);
    ASSERT_TRUE(unit(q).playerData->loading);
    const std::uint8_t peer = peerOf(q);
    upload(q, Bytes{0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3});
    turns(2);
    // Not applied (not refused for its kind): the kick notice, and the mode hears it failed.
    EXPECT_EQ(hosted(q), nullptr);
    EXPECT_EQ(told, (std::vector<std::pair<std::uint8_t, bool>>{{peer, false}}));
    EXPECT_EQ(q.count(0xC5), 1u);
}

TEST_F(CharacterFileTest, AClientsOwnModeFlagsHoldWhileItsFileIsAppliedAndNoLonger) {
    GameHost::Options o = options();
    std::uint32_t seen = 0;
    o.playerModeFlags = [](GameHost&, std::uint8_t, const HostedPlayer&, std::uint32_t flags) { return flags; };
    start(o);
    TestClient& a = join(u"Alice");
    arrive(a);
    const std::uint32_t before = host->world().flags;
    const Bytes file = characterOf(unit(a));
    upload(a, file);
    seen = host->world().flags;
    EXPECT_EQ(seen, before);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].second);
}

TEST_F(CharacterFileTest, ASaveRequestSendsTheCollectedCharacter) {
    GameHost::Options o = options();
    o.characterSaving = 1;
    start(o);
    TestClient& a = join(u"Alice");
    arrive(a);
    unit(a).playerData->gold = 77;
    const Bytes expected = characterOf(unit(a));
    a.send({0xC1, 0, 0});
    turns(2);
    Bytes sent;
    for (const auto& slot : host->xfers_.outgoing())
        if (slot.size != 0 && slot.name == "SAVEDATA")
            for (const auto& chunk : slot.chunks)
                sent.insert(sent.end(), chunk.bytes.begin(), chunk.bytes.end());
    EXPECT_EQ(sent, expected);
}

TEST_F(CharacterFileTest, ACheckpointSendsTheSaveOnceAndTellsTheClient) {
    start(options());
    TestClient& a = join(u"Alice");
    arrive(a);
    Fight ctx = fight();
    host->sendCharacterSave(ctx, unit(a));
    host->sendCharacterSave(ctx, unit(a)); // the first is still in flight
    turns(2);
    std::size_t saves = 0;
    for (const auto& slot : host->xfers_.outgoing())
        saves += slot.size != 0 && slot.name == "SAVEDATA";
    EXPECT_EQ(saves, 1u);
    std::size_t ones = 0, zeros = 0;
    for (const Bytes& m : a.messagesWithCode(0xF0))
        if (m.size() == 3 && m[1] == 28)
            (m[2] ? ones : zeros) += 1;
    EXPECT_EQ(ones, 2u);
    EXPECT_EQ(zeros, 0u);
}

TEST_F(CharacterFileTest, AQuestKickVoteSendsTheSaveThenDropsOnTheAnswer) {
    GameHost::Options o = options();
    o.characterSaving = 1;
    o.questKickVotes = 1;
    start(o);
    host->world().flags |= world_flag::Quest;
    TestClient& a = join(u"Alice", 0, true);
    TestClient& b = join(u"Bob", 0, true);
    TestClient& c = join(u"Carol", 0, true);
    for (TestClient* p : {&a, &b, &c}) {
        arrive(*p);
        unit(*p).playerData->questState = 1;
        unit(*p).playerData->loading = 0; // their files arrived
    }
    Bytes vote{0xEE, 0x00};
    vote.resize(52, 0);
    const std::u16string name = u"Carol";
    for (std::size_t i = 0; i < name.size(); ++i)
        vote[2 + 2 * i] = static_cast<std::uint8_t>(name[i]);
    a.send(vote);
    b.send(vote);
    turns(3);
    ASSERT_NE(hosted(c), nullptr); // waits for the answer to its save
    const std::uint32_t bit = 1u << (hosted(c)->slot & 31);
    EXPECT_EQ(host->saveSentSlots & bit, bit);
    EXPECT_EQ(host->dropAfterSaveSlots & bit, bit);
    ASSERT_EQ(host->banList.size(), 1u);
    EXPECT_EQ(host->banList[0].name, u"Carol");
    c.send({0xF0, 27});
    turns(3);
    EXPECT_EQ(hosted(c), nullptr);
    EXPECT_EQ(c.count(0xC5), 1u);
}

} // namespace
} // namespace qor::server::test

namespace qor::server::test {
namespace {

TEST_F(HostTest, TheSoloSaveHookSavesIntoTheSaveFolder) {
    GameHost::Options o = baseOptions();
    o.solo = true;
    o.saveFolder = folder / "game";
    std::filesystem::create_directories(o.saveFolder);
    std::vector<std::filesystem::path> frontEnd;
    o.onSaved = [&](const std::filesystem::path& file) {
        frontEnd.push_back(file);
        return true;
    };
    start(o);
    // Without the host player there is nothing to save.
    EXPECT_FALSE(host->simulation().saveHook("WORKING", nullptr));
    TestClient& hero = join(u"Hero");
    arrive(hero);
    ASSERT_NE(hosted(hero), nullptr);
    ASSERT_TRUE(host->simulation().saveHook);
    EXPECT_TRUE(host->simulation().saveHook("WORKING", nullptr));
    EXPECT_TRUE(std::filesystem::exists(folder / "game" / "Save" / "WORKING" / "Player.plr"));
    // The map is kept under its name without ".map", where a later exit
    // into it looks for the working copy.
    EXPECT_TRUE(std::filesystem::exists(folder / "game" / "Save" / "WORKING" / "arena" / "arena.map"));
    EXPECT_EQ(frontEnd.size(), 1u);
}

TEST_F(HostTest, OnlyASoloGameWithASaveFolderHasTheSaveHook) {
    GameHost::Options o = baseOptions();
    o.saveFolder = folder / "game";
    start(o);
    EXPECT_FALSE(host->simulation().saveHook);
}

} // namespace
} // namespace qor::server::test

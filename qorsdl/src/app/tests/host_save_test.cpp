// The host's saves kept in the character file, the map memory's wall test,
// the stock text format and the server messages shown as text.
#include "qorsdl/src/app/host_save.h"
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/cinematics_setup.h"
#include "qorsdl/src/app/client_map.h"
#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/live_join.h"
#include "qorsdl/src/app/tests/app_test_support.h"
#include "qorsdl/src/cinematics/cinematics.h"
#include "qorsdl/src/screens/quest_windows.h"

#include "qor/core/files.h"
#include "qor/player/character_list.h"
#include "qor/player/identity_sections.h"
#include "qor/player/kept_character_files.h"
#include "qor/player/list_sections.h"
#include "qor/player/player_file.h"
#include "qor/player/save_list.h"
#include "testdata/gui/quest_windows.h"
#include "testdata/gui/window_file_writer.h"
#include "testdata/player_file_builder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

using test::readText;

class HostSaveTest : public ::testing::Test {
public:
    static void SetUpTestSuite() { qor::testdata::installTestKeyTable(); }
    HostSaveTest() {
        app.process.gameDir = app.process.saveRoot = folder.path();
        EXPECT_TRUE(setUpLiveSession(app, "127.0.0.1:9"));
    }
    ~HostSaveTest() override { app.game.session.reset(); }

    // What a quest host writes for its guest: the world's sections, with a
    // journal long enough to make the file of the size a host's save has.
    static qor::player::PlayerFile questSave() {
        qor::player::PlayerFile file = qor::testdata::hostSections(u"Ann", 1, "Estate");
        qor::player::Journal journal;
        journal.entries.emplace();
        for (int i = 0; i < 40; ++i)
            journal.entries->push_back({"Journal:Entry" + std::to_string(i), 1});
        for (auto& section : file.sections)
            if (section.id == qor::player::journalSection)
                section.data = qor::player::writeJournalSection(journal);
        return file;
    }

    std::vector<std::uint8_t> characterBytes() {
        const auto info = qor::testdata::sampleFileInfo(u"Ann", 1, 0, {});
        return qor::testdata::fullCharacterFile(info).encode();
    }

    qor::testdata::TempFolder folder{"qor-save"};
    test::LogLines log;
    App app;
};

TEST_F(HostSaveTest, WithoutACharacterFileNothingIsWritten) {
    keepHostSave(app.game, characterBytes());
    EXPECT_TRUE(log.has("save: no character file to keep the host's save in"));
}

// A quest guest who came without a character file keeps the character he
// played all the same: his first save makes a file of his own in the
// folder of characters, named after him, which the character list offers
// as a quest character; he is told where, and every later save of the game
// goes to that file. Another file of the name is never taken.
TEST_F(HostSaveTest, ANewQuestGuestsSaveMakesHisOwnCharacterFile) {
    auto& world = app.game.session->client.world;
    world.gameFlags = 0x3000;
    world.highestQuestStage = 2;
    app.game.session->client.mapName = "QuestA.map";
    ASSERT_TRUE(app.game.characterFile.empty());
    const std::vector<std::uint8_t> bytes = questSave().encode();
    keepHostSave(app.game, bytes);
    const std::filesystem::path made = folder / "Save" / "Ann00.plr";
    EXPECT_EQ(app.game.characterFile, made);
    EXPECT_TRUE(log.has("save: kept the host's save in " + made.string())) << ::testing::PrintToString(log.lines);
    EXPECT_TRUE(log.has("system: CharacterSaved"));
    EXPECT_TRUE(log.has("system: Your new character Ann is kept in " + made.string() +
                        ": the character list offers him next time."));
    const auto listed = qor::player::listCharacters(folder / "Save", true);
    ASSERT_EQ(listed.size(), 1u) << "a quest character of the list";
    const qor::player::PlayerFile kept = qor::player::loadPlayerFile(made);
    EXPECT_NE(kept.find(qor::player::attribSection), nullptr);

    log.lines.clear();
    keepHostSave(app.game, bytes);
    EXPECT_EQ(app.game.characterFile, made) << "the next save goes to his file";
    EXPECT_FALSE(std::filesystem::exists(folder / "Save" / "Ann01.plr"));
    EXPECT_FALSE(log.hasPrefix("system: Your new character"));

    // The next game's new guest of the name gets a file of his own.
    app.game.characterFile.clear();
    app.game.characterInfo.reset();
    const qor::player::PlayerFile first = qor::player::loadPlayerFile(made);
    keepHostSave(app.game, bytes);
    EXPECT_EQ(app.game.characterFile, folder / "Save" / "Ann01.plr");
    EXPECT_EQ(qor::player::loadPlayerFile(made), first) << "the first one's file is untouched";

    // A new character's save is short, a fresh quest character carrying
    // little: it is kept all the same.
    app.game.characterFile.clear();
    const std::vector<std::uint8_t> fresh = qor::testdata::hostSections(u"Ann", 1, "QuestA").encode();
    ASSERT_LT(fresh.size(), 700u);
    keepHostSave(app.game, fresh);
    EXPECT_EQ(app.game.characterFile, folder / "Save" / "Ann02.plr");
    EXPECT_TRUE(log.has("save: kept the host's save in " + app.game.characterFile.string()))
        << ::testing::PrintToString(log.lines);
}

TEST_F(HostSaveTest, BytesThatAreNoCharacterFileLeaveTheFileAsItWas) {
    app.game.characterFile = folder / "Ann.plr";
    const auto good = characterBytes();
    qor::testdata::writeCharacter(app.game.characterFile, qor::player::parsePlayerFile(good.data(), good.size()));
    const std::string before = readText(app.game.characterFile);
    std::vector<std::uint8_t> bad = good;
    bad.resize(bad.size() / 2);
    for (const auto& bytes : {bad, std::vector<std::uint8_t>{}, std::vector<std::uint8_t>(5000, 0xFF)}) {
        keepHostSave(app.game, bytes);
        EXPECT_EQ(readText(app.game.characterFile), before);
    }
    EXPECT_TRUE(log.hasPrefix("save: the host's save isn't a character file ("));
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                            [](const std::string& l) { return l.starts_with("save: the host's save isn't"); }),
              3);
    // A save that is no character (the eight zero bytes of a host that
    // keeps no characters) is told on screen, not only in the log.
    log.lines.clear();
    keepHostSave(app.game, std::vector<std::uint8_t>(8, 0));
    EXPECT_EQ(readText(app.game.characterFile), before);
    EXPECT_TRUE(
        log.has("system: Your character was not saved: the host sent no character (no sections). Ann.plr "
                "stays as it was."))
        << ::testing::PrintToString(log.lines);
}

// Bytes that already hold the front end's sections replace the file as
// they are, but are no save the front end can finish: that is said.
TEST_F(HostSaveTest, ACharacterFileReplacesTheOldOne) {
    app.game.characterFile = folder / "Ann.plr";
    const auto bytes = characterBytes();
    ASSERT_GE(bytes.size(), 700u);
    keepHostSave(app.game, bytes);
    const qor::player::PlayerFile kept = qor::player::loadPlayerFile(app.game.characterFile);
    EXPECT_EQ(kept, qor::player::parsePlayerFile(bytes.data(), bytes.size()));
    EXPECT_TRUE(log.has("save: unable to save " + app.game.characterFile.string()));
    EXPECT_FALSE(log.hasPrefix("save: kept the host's save in "));
    EXPECT_FALSE(log.has("system: CharacterSaved"));
    // No temporary file is left beside it.
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder.path()))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);
}

// What a host sends when its guest leaves (the world's sections only)
// becomes a save the front end lists and loads: the host's sections kept,
// the spell bars, header and music added, the header naming the map
// played, the player's level, the quest's stage and the game's kind. The
// player is told it was saved.
TEST_F(HostSaveTest, TheHostsSaveBecomesASaveOfTheGamePlayed) {
    struct Case {
        const char* what;
        std::uint32_t gameFlags;
        std::uint32_t joinedAs; // the kind of the character file joined with
        std::uint8_t chapter;
        std::uint32_t kind;
    };
    using qor::player::multiplayerCharacter, qor::player::questCharacter, qor::player::soloCharacter;
    const Case cases[] = {
        {"a quest at stage 3", 0x1000, questCharacter, 3, soloCharacter},
        {"a network quest", 0x3000, questCharacter, 3, questCharacter},
        {"a network game: no stage", 0x2100, multiplayerCharacter, 0, multiplayerCharacter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.lines.clear();
        app.game.characterFile = folder / "Ann.plr";
        app.game.characterInfo = qor::testdata::sampleFileInfo(u"Ann", 1, c.joinedAs, {});
        auto& world = app.game.session->client.world;
        world.gameFlags = c.gameFlags;
        world.highestQuestStage = 3;
        world.level = 6;
        app.game.session->client.mapName = "Estate.map";
        const qor::player::PlayerFile host = questSave();
        const std::vector<std::uint8_t> bytes = host.encode();
        ASSERT_GE(bytes.size(), 700u);
        keepHostSave(app.game, bytes);

        const std::string path = app.game.characterFile.string();
        EXPECT_TRUE(log.has("save: kept the host's save in " + path));
        EXPECT_FALSE(log.has("save: unable to save " + path));
        EXPECT_TRUE(log.has("system: CharacterSaved"));

        // The solo menus' reading of it.
        qor::player::SaveEntry entry;
        qor::player::readSaveHeader(entry, app.game.characterFile);
        ASSERT_TRUE(entry.valid && entry.hasFileInfo);
        EXPECT_EQ(entry.info.name, u"Ann");
        EXPECT_EQ(entry.info.level, 6);
        EXPECT_EQ(entry.info.mapName, "Estate");
        EXPECT_EQ(entry.info.chapter, c.chapter);
        EXPECT_EQ(entry.info.characterKind & 0xF, c.kind);
        const qor::player::PlayerFile kept = qor::player::loadPlayerFile(app.game.characterFile);
        for (const auto& section : host.sections)
            EXPECT_NE(kept.find(section.id), nullptr) << section.id;
        // The front end reads its own sections back.
        app.game.spellBars = {};
        std::optional<std::uint8_t> creatureCommand;
        ASSERT_TRUE(app.game.cinematics->readPlayerSections(app.game.characterFile, creatureCommand));
        EXPECT_EQ(creatureCommand, 4);
        std::filesystem::remove(app.game.characterFile);
    }
}

// A game joined from the command line has no header of its character: the
// kept save's header is then the host's character's, so that the next
// start plays the same class under the same name, and the bar is kept as
// that class's (a header of no character made a kept wizard a warrior with
// an empty bar and book). The host's sections, the spells among them, are
// kept as sent.
TEST_F(HostSaveTest, AKeptSaveComesBackAsTheHostsCharacterOfEveryClass) {
    using qor::player::SpellSets;
    struct Case {
        const char16_t* name;
        std::uint8_t characterClass;
        SpellSets::Slot first;
    };
    const Case cases[] = {{u"Brute", 0, {1, false}}, {u"Wizzy", 1, {27, false}}, {u"Calla", 2, {9, true}}};
    for (const bool withHeader : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(+c.characterClass) + (withHeader ? " joined with a header" : ""));
            app.game.characterFile = folder / "Kept.plr";
            // The menus' header names the file's character, which the host
            // may have renamed (the command line's --name).
            if (withHeader)
                app.game.characterInfo = qor::testdata::sampleFileInfo(u"Mage", 1, qor::player::questCharacter, {});
            else
                app.game.characterInfo.reset();
            auto& world = app.game.session->client.world;
            world.gameFlags = 0x3000;
            world.highestQuestStage = 2;
            app.game.session->client.mapName = "QuestA.map";
            SpellSets bars;
            bars.sets[0][0] = c.first;
            bars.sets[1][4] = c.first;
            app.game.spellBars = bars;
            qor::player::PlayerFile host = questSave();
            for (auto& section : host.sections)
                if (section.id == qor::player::attribSection) {
                    auto attrib = qor::player::readAttrib(section.data.data(), section.data.size());
                    attrib.name = c.name;
                    attrib.characterClass = c.characterClass;
                    section.data = qor::player::writeAttribSection(attrib);
                }
            keepHostSave(app.game, host.encode());
            ASSERT_TRUE(log.has("save: kept the host's save in " + app.game.characterFile.string()));

            qor::player::SaveEntry entry;
            qor::player::readSaveHeader(entry, app.game.characterFile);
            ASSERT_TRUE(entry.valid && entry.hasFileInfo);
            EXPECT_EQ(entry.info.name, c.name);
            EXPECT_EQ(entry.info.characterClass, c.characterClass);
            const qor::player::PlayerFile kept = qor::player::loadPlayerFile(app.game.characterFile);
            for (const auto& section : host.sections) {
                const auto* keptSection = kept.find(section.id);
                ASSERT_NE(keptSection, nullptr) << section.id;
                EXPECT_EQ(keptSection->data, section.data) << section.id;
            }
            // The bar comes back as it was.
            app.game.spellBars = {};
            std::optional<std::uint8_t> creatureCommand;
            ASSERT_TRUE(app.game.cinematics->readPlayerSections(app.game.characterFile, creatureCommand));
            EXPECT_EQ(app.game.spellBars.sets, bars.sets);
            std::filesystem::remove(app.game.characterFile);
            log.lines.clear();
        }
    }
}

// A new quest character kept from his short first save joins his next
// quest with that file: its saves are as short and replace it, kept whole.
// A guest who came with a whole character still has a short save refused,
// his file untouched.
TEST_F(HostSaveTest, AQuestCharacterKeptShortIsSavedAgainFromHisFile) {
    const std::vector<std::uint8_t> shortSave = qor::testdata::hostSections(u"Ann", 1, "QuestB").encode();
    ASSERT_LT(shortSave.size(), 700u);
    struct Row {
        const char* what;
        std::vector<std::uint8_t> began;
        bool kept;
    };
    const std::vector<std::uint8_t> shortFile = qor::testdata::hostSections(u"Ann", 1, "QuestA").encode();
    for (const Row& r : {Row{"kept short", shortFile, true}, Row{"a whole character", questSave().encode(), false}}) {
        SCOPED_TRACE(r.what);
        app.game.session->client.world.gameFlags = 0x3000;
        app.game.characterFile = folder / "Save" / "Ann00.plr";
        ASSERT_EQ(qor::player::writeCharacterFile(folder / "Save", app.game.characterFile, r.began.data(),
                                                  r.began.size(), true),
                  qor::player::characterWritten);
        const std::vector<std::uint8_t> before = qor::readFile(app.game.characterFile);
        app.game.session->client.characterFile = before;
        log.lines.clear();
        keepHostSave(app.game, shortSave);
        EXPECT_EQ(log.has("save: kept the host's save in " + app.game.characterFile.string()), r.kept)
            << ::testing::PrintToString(log.lines);
        EXPECT_EQ(qor::readFile(app.game.characterFile) == before, !r.kept);
        EXPECT_EQ(log.hasPrefix("system: Your character was not saved"), !r.kept);
    }
}

// A remote host's save shorter than any character is refused as the
// stock game refuses it, and nothing is written.
TEST_F(HostSaveTest, ATooShortSaveIsRefused) {
    app.game.characterFile = folder / "Ann.plr";
    const std::vector<std::uint8_t> bytes = qor::testdata::hostSections(u"Ann", 1, "Estate").encode();
    ASSERT_LT(bytes.size(), 700u);
    keepHostSave(app.game, bytes);
    EXPECT_TRUE(log.has("system: Zub.c:Zubapierror"));
    // Besides the stock words, the player is told in plain ones.
    EXPECT_TRUE(
        log.has("system: Your character was not saved: the host's save was too short to be one. Ann.plr "
                "stays as it was."))
        << ::testing::PrintToString(log.lines);
    EXPECT_FALSE(std::filesystem::exists(app.game.characterFile));
    EXPECT_FALSE(log.hasPrefix("save: kept the host's save in "));
}

TEST_F(HostSaveTest, WithoutCinematicsTheSaveIsNotFinished) {
    app.game.characterFile = folder / "Ann.plr";
    app.game.cinematics.reset();
    keepHostSave(app.game, questSave().encode());
    EXPECT_TRUE(log.has("save: unable to save " + app.game.characterFile.string()));
    EXPECT_FALSE(log.has("system: CharacterSaved"));
    // The host's part is kept all the same.
    EXPECT_NE(qor::player::loadPlayerFile(app.game.characterFile).find(qor::player::attribSection), nullptr);
}

TEST_F(HostSaveTest, TheWallTestNeedsTheHostsMapAndTheGrid) {
    for (const auto& [x, y] : {std::pair{0, 0}, {-1, 3}, {3, -1}, {256, 0}, {0, 256}})
        EXPECT_FALSE(mapRemembersWall(app.game, x, y)) << x << "," << y;
    EXPECT_FALSE(showsHostMap(app.game));
}

TEST(ClientMap, StockTextFormat) {
    struct Case {
        const char* format;
        std::vector<std::string> args;
        const char* out;
    };
    const Case cases[] = {
        {"%s joined", {"Ann"}, "Ann joined"},
        {"%S and %d", {"a", "2"}, "a and 2"},
        {"100%% of %s", {"%s%n"}, "100% of %s%n"},
        {"%s left %s", {"Bob"}, "Bob left "},
        {"50%x%", {}, "50%x%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatStockText(c.format, c.args), c.out) << c.format;
}

TEST_F(HostSaveTest, ServerMessagesAsText) {
    app.game.chatLines.add("a", 0);
    app.game.chatLines.add("b", 0);
    serverMessageText(app.game, std::vector<std::uint8_t>{0xCB});
    for (const auto& line : app.game.chatLines.lines)
        EXPECT_TRUE(line.text.empty());
    // The observer's notice (its value cut off: 0, one line); a gauntlet
    // message without its sub-code shows nothing.
    serverMessageText(app.game, std::vector<std::uint8_t>{0xA9, 12, 1});
    serverMessageText(app.game, std::vector<std::uint8_t>{0xF0});
    serverMessageText(app.game, {});
    std::vector<std::string> shown;
    for (const auto& line : log.lines)
        if (line.starts_with("system: "))
            shown.push_back(line);
    EXPECT_EQ(shown, std::vector<std::string>{"system: Netserv.c:InObservationMode"});
    app.game.session.reset();
    serverMessageText(app.game, std::vector<std::uint8_t>{0xA9, 12, 1});
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "system: Netserv.c:InObservationMode"), 1);
}

// A quest player's game over as the host tells it, through the client's
// tap: the window that opens says what it took (the spells, the skill and
// the beasts by name), and the same words go to the console and the log
// but not to the chat lines, which lie under the window.
TEST_F(HostSaveTest, AQuestGameOversPenaltyIsSaidInTheWindowThatOpensWithIt) {
    std::filesystem::create_directories(folder.path() / "window");
    qor::testdata::writeWindowFileTo(folder.path() / "window", "GGOver.wnd", qor::testdata::questGameOverWindow());
    for (const char* name : {"SPELL_BLINK", "SPELL_LIGHTNING"}) {
        app.process.things.spells.emplace_back();
        app.process.things.spells.back().name = name;
        app.process.things.spells.back().title = std::string(name).substr(6);
    }
    app.process.things.abilities.emplace_back();
    app.process.things.abilities.back().title = "Berserker Charge";
    startCinematics(app.game);
    ASSERT_TRUE(app.game.questWindows && app.game.questWindows->saysPenalty());
    const auto u16 = [](std::uint32_t v) { return std::array<std::uint8_t, 2>{std::uint8_t(v), std::uint8_t(v >> 8)}; };
    std::vector<std::uint8_t> payload{0xF0, 2, 4, 0, 2, 0, 37, 0, 1, 0, 0, 0, 0, 0};
    const auto add = [&](std::uint8_t sub, std::uint32_t what) {
        payload.insert(payload.end(), {0xF0, sub});
        const auto bytes = u16(what);
        payload.insert(payload.end(), bytes.begin(), bytes.end());
    };
    add(17, *qor::things::spellId("SPELL_BLINK"));
    add(17, *qor::things::spellId("SPELL_LIGHTNING"));
    add(18, 1);
    add(19, 2);
    app.game.session->client.handlePayload(payload);
    updateCinematics(app.game);
    QuestWindows& windows = *app.game.questWindows;
    ASSERT_TRUE(windows.gameOverShown());
    const auto line = [&](std::uint32_t id) { return windows.gameOver()->find(id)->text; };
    EXPECT_NE(line(QuestWindows::kPenalty).find("half your gold"), std::string::npos);
    EXPECT_EQ(line(QuestWindows::kPenaltyLost), "You lost BLINK, LIGHTNING and Berserker Charge.");
    EXPECT_NE(line(QuestWindows::kPenaltyForgotten).find("You forgot how to summon "), std::string::npos);
    EXPECT_TRUE(log.has("system: You lost BLINK."));
    for (const auto& chat : app.game.chatLines.lines)
        EXPECT_EQ(chat.text.find("You lost"), std::string::npos) << chat.text;
    // With no window to say it (a mode showing its own end), the chat lines do.
    windows.titleOverride.hidden = true;
    app.game.session->client.handlePayload(std::vector<std::uint8_t>{
        0xF0, 17, u16(*qor::things::spellId("SPELL_BLINK"))[0], u16(*qor::things::spellId("SPELL_BLINK"))[1]});
    bool inChat = false;
    for (const auto& chat : app.game.chatLines.lines)
        inChat = inChat || chat.text == "You lost BLINK.";
    EXPECT_TRUE(inChat);
}

TEST(LiveGame, ArchersShotsShowTheirBows) {
    App app;
    for (const char* name : {"ArcherBolt", "ArcherArrow", "CrossBow", "Bow", "Sword"}) {
        app.process.things.types.emplace_back();
        app.process.things.types.back().name = name;
    }
    using E = qor::client::ClientEvent;
    struct Case {
        std::uint8_t kind;
        std::uint16_t weapon, shown;
    };
    for (const Case& c : {Case{1, 1, 3}, Case{1, 2, 4}, Case{1, 5, 5}, Case{2, 1, 1}, Case{1, 0, 0}, Case{1, 99, 99}}) {
        E kill;
        kill.kind = E::Kill;
        kill.damageType = c.kind;
        kill.damageKind = c.weapon;
        onClientEvent(app.editing, kill);
        EXPECT_EQ(app.game.killFeed.back().damageKind, c.shown) << int(c.kind) << " " << c.weapon;
    }
}

} // namespace
} // namespace qorsdl

namespace qorsdl {
namespace {

// A quest guest's quit asks for his save and leaves once it is in: the game
// stays on screen with "Character saved." for a few seconds (or until a key
// or a click), where it closed within a second of the notice; a save not
// asked for by a quit holds nothing back.
TEST_F(HostSaveTest, AQuitsKeptSaveStaysOnScreenToBeRead) {
    app.game.characterFile = folder / "Ann.plr";
    app.game.characterInfo = qor::testdata::sampleFileInfo(u"Ann", 1, qor::player::questCharacter, {});
    auto& client = app.game.session->client;
    client.world.gameFlags = 0x3000;
    client.mapName = "QuestA.map";

    keepHostSave(app.game, questSave().encode());
    EXPECT_TRUE(log.has("system: CharacterSaved"));
    EXPECT_EQ(app.game.quitSaveKeptAt, 0u) << "a save of its own, not the quit's";

    app.game.quitGame();
    EXPECT_TRUE(log.has("quit: our save asked for first"));
    ASSERT_TRUE(client.saveRequested);
    keepHostSave(app.game, questSave().encode());
    const std::uint64_t kept = app.game.quitSaveKeptAt;
    ASSERT_NE(kept, 0u);
    EXPECT_FALSE(app.game.quitSaveSeen);

    struct Row {
        std::uint64_t keptAt;
        bool seen;
        std::uint64_t now;
        bool reading;
    };
    for (const Row& r :
         {Row{kept, false, kept, true}, Row{kept, false, kept + kSavedNoticeMs - 1, true},
          Row{kept, false, kept + kSavedNoticeMs, false}, Row{kept, true, kept + 10, false}, Row{0, false, 5, false}}) {
        SCOPED_TRACE(testing::Message() << r.keptAt << " " << r.seen << " " << r.now);
        EXPECT_EQ(readingSavedNotice(r.keptAt, r.seen, r.now), r.reading);
    }
    EXPECT_GE(kSavedNoticeMs, 3000u) << "long enough to read";
}

} // namespace
} // namespace qorsdl

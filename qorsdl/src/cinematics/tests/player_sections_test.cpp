// The front end's sections of a character file: what a save appends with
// and without the application's records, a character kept from a network
// game, the creature command, and loads that apply all or nothing.

#include "qorsdl/src/cinematics/tests/cinematics_fixture.h"

#include "qor/audio/mixer.h"
#include "qor/audio/music_player.h"
#include "qor/player/kept_character_files.h"
#include "qor/player/player_file.h"
#include "testdata/player_file_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace qorsdl {
namespace {

using test::CinematicsFixture;
namespace player = qor::player;

class PlayerSections : public ::testing::Test {
public:
    static void SetUpTestSuite() { qor::testdata::installTestKeyTable(); }

protected:
    qor::testdata::TempFolder folder{"qor-cinematics-sections"};
    std::vector<std::string> calls;

    // A character file as the host writes it, before the front end's part.
    std::filesystem::path hostFile() {
        return qor::testdata::writeCharacter(folder / "Player.plr", qor::testdata::hostSections(u"Jack", 0, "War01a"));
    }
    std::filesystem::path fileOf(std::vector<player::PlayerFile::Section> sections) {
        player::PlayerFile file;
        file.sections = std::move(sections);
        return qor::testdata::writeCharacter(folder / "Made.plr", file);
    }
    Cinematics::Callbacks recording() {
        Cinematics::Callbacks cb;
        cb.resetGui = [this] { calls.push_back("reset"); };
        cb.applyGui = [this](const player::Gui& g) { calls.push_back("gui " + std::to_string(g.currentSet)); };
        cb.applyFileInfo = [this](const player::FileInfo& f) { calls.push_back("info " + f.mapName); };
        return cb;
    }
    static const player::PlayerFile::Section* find(const player::PlayerFile& f, std::uint32_t id) { return f.find(id); }
};

TEST_F(PlayerSections, WritingToAMissingFileFailsAndCallsNothing) {
    Cinematics::Callbacks cb = recording();
    cb.makeGui = [this] {
        calls.push_back("make");
        return player::Gui{};
    };
    cb.isDragging = [this] {
        calls.push_back("drag?");
        return true;
    };
    CinematicsFixture c(std::move(cb));
    EXPECT_FALSE(c->writePlayerSections(folder / "none.plr", {}, 0));
    EXPECT_TRUE(calls.empty());
}

TEST_F(PlayerSections, WritingWithoutCallbacksAppendsDefaultsAndAPresentMusicRecord) {
    CinematicsFixture c;
    const auto file = hostFile();
    qor::server::ClientSaveInfo details{2, 5, 3, "War02a"};
    ASSERT_TRUE(c->writePlayerSections(file, details, 0));
    const player::PlayerFile read = player::loadPlayerFile(file);
    std::vector<std::uint32_t> tail;
    for (std::size_t i = read.sections.size() - 3; i < read.sections.size(); ++i)
        tail.push_back(read.sections[i].id);
    EXPECT_EQ(tail, (std::vector<std::uint32_t>{7, 1, 12}));
    const auto* guiSection = find(read, 7);
    const player::Gui gui = player::readGui(guiSection->data.data(), guiSection->data.size());
    EXPECT_EQ(gui.version, 3);
    EXPECT_EQ(gui.creatureCommand, 3);
    const auto* infoSection = find(read, 1);
    const player::FileInfo info = player::readFileInfo(infoSection->data.data(), infoSection->data.size());
    EXPECT_EQ(info.mapName, "War02a");
    EXPECT_EQ(info.chapter, 2);
    EXPECT_EQ(info.level, 5);
    EXPECT_EQ(info.characterKind & 0xF, player::soloCharacter);
    const auto* musicSection = find(read, 12);
    const player::Music music = player::readMusic(musicSection->data.data(), musicSection->data.size());
    EXPECT_TRUE(music.body.has_value());
    // A second append is refused: the sections are there already.
    EXPECT_FALSE(c->writePlayerSections(file, details, 0));
}

TEST_F(PlayerSections, AKeptNetworkCharacterHasNoMusicAndTheDetailsCreatureCommandWins) {
    Cinematics::Callbacks cb = recording();
    cb.makeGui = [] {
        player::Gui g;
        g.creatureCommand = 1;
        g.currentSet = 4;
        return g;
    };
    int dropped = 0;
    cb.isDragging = [] { return true; };
    cb.dropDragged = [&] { ++dropped; };
    CinematicsFixture c(std::move(cb));
    const auto file = hostFile();
    ASSERT_TRUE(c->writePlayerSections(file, {1, 1, 3, "Estate"}, 0x2000));
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(calls, std::vector<std::string>{"info Estate"});
    const player::PlayerFile read = player::loadPlayerFile(file);
    const auto* musicSection = find(read, 12);
    EXPECT_FALSE(player::readMusic(musicSection->data.data(), musicSection->data.size()).body.has_value());

    calls.clear();
    std::optional<std::uint8_t> guiSet;
    ASSERT_TRUE(c->readPlayerSections(file, guiSet));
    EXPECT_EQ(guiSet, std::optional<std::uint8_t>(3));
    EXPECT_EQ(calls, (std::vector<std::string>{"reset", "gui 4", "info Estate"}));
}

TEST_F(PlayerSections, AVersion2GuiLeavesTheCreatureCommandAlone) {
    player::Gui old;
    old.version = 2;
    const auto file = fileOf({{7, player::writeGuiSection(old)}});
    CinematicsFixture c(recording());
    std::optional<std::uint8_t> guiSet;
    ASSERT_TRUE(c->readPlayerSections(file, guiSet));
    EXPECT_FALSE(guiSet.has_value());
    EXPECT_EQ(calls, (std::vector<std::string>{"reset", "gui 0"}));
}

TEST_F(PlayerSections, ABadSectionFailsTheLoadAndChangesNothing) {
    player::Gui gui;
    gui.currentSet = 2;
    const std::vector<std::vector<player::PlayerFile::Section>> bad = {
        {{7, player::writeGuiSection(gui)}, {12, {11, 0}}},
        {{1, {1, 2, 3}}, {7, player::writeGuiSection(gui)}},
        {{7, {3}}},
    };
    for (const auto& sections : bad) {
        calls.clear();
        CinematicsFixture c(recording());
        std::optional<std::uint8_t> guiSet;
        EXPECT_FALSE(c->readPlayerSections(fileOf(sections), guiSet));
        EXPECT_TRUE(calls.empty());
        EXPECT_FALSE(guiSet.has_value());
    }
    // Not a character file at all, or none there.
    CinematicsFixture c(recording());
    std::optional<std::uint8_t> guiSet;
    {
        std::ofstream junk(folder / "junk.plr", std::ios::binary);
        junk << "not a character file at all";
    }
    EXPECT_FALSE(c->readPlayerSections(folder / "junk.plr", guiSet));
    EXPECT_FALSE(c->readPlayerSections(folder / "missing.plr", guiSet));
    EXPECT_TRUE(calls.empty());
}

TEST_F(PlayerSections, AMusicStackOfNineRestoresSix) {
    qor::audio::Mixer mixer(22050);
    qor::audio::MusicPlayer music(mixer, folder.path(), 0);
    player::Music record;
    record.body.emplace();
    record.body->current = {7, 80, -40, 0};
    for (int i = 0; i < 9; ++i)
        record.body->entries.push_back({{i + 1, 50, i * 100, 0}});
    restoreMusic(music, record);
    EXPECT_EQ(music.savedCount, 6);
    for (int i = 0; i < 6; ++i) {
        const auto [trackAndVolume, position] = music.savedEntry(i);
        EXPECT_EQ(trackAndVolume & 0xFFFFFFFFu, static_cast<std::uint64_t>(i + 1));
        EXPECT_EQ(trackAndVolume >> 32, 50u);
        EXPECT_EQ(position, static_cast<std::uint32_t>(i * 100));
    }
    EXPECT_EQ(music.request().track, 7);
    EXPECT_EQ(music.request().position, 0u);
    // What a save writes back holds the six.
    const player::Music again = musicRecord(&music);
    ASSERT_TRUE(again.body);
    EXPECT_EQ(again.body->entries.size(), 6u);
    EXPECT_EQ(again.body->entries[5].values[0], 6);
}

} // namespace
} // namespace qorsdl

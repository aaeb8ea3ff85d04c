#include "qorcontent/views/content_views.h"
#include "qorcontent/views/record_forms.h"
#include "qorcontent/views/record_lookup.h"
#include "qorcontent/views/sample_player.h"
#include "qorcontent/views/workspace.h"

#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace videotools::gui;
using videotools::content::RecordIndex;
using videotools::content::RecordKind;
using videotools::content::RecordRef;
using videotools::content::RecordTable;
using videotools::content::TableType;

struct Shelf {
    Settings settings;
    Session session{nullptr, nullptr, settings, 1.0f};
    CatalogView catalog{session};
    ImagesView images{session};
    Workspace workspace{session, catalog, images};
};

TEST(ContentViews, EveryWindowStartsOpenAndOnlyTheNineExactTitlesHaveFlags) {
    Shelf shelf;
    const auto views = makeContentViews(shelf.workspace);
    for (const char* title : kDockWindows) {
        ASSERT_NE(views->openFlag(title), nullptr) << title;
        EXPECT_EQ(*views->openFlag(title), 1) << title;
    }
    EXPECT_EQ(views->openFlag("Log"), &views->open[8]);
    EXPECT_EQ(views->openFlag("Changes"), &views->open[6]);
    for (const char* other : {"log", "Changes ", "###Changes", "", "Sprite", "Contents"})
        EXPECT_EQ(views->openFlag(other), nullptr) << other;
    EXPECT_EQ(views->record.fontSample, "The quick brown fox, 0123456789");
    EXPECT_EQ(views->preview.thing, -1);
    EXPECT_TRUE(views->preview.playing);
}

TEST(ContentViews, TheSearchFieldKeepsAt127Bytes) {
    Shelf shelf;
    const auto views = makeContentViews(shelf.workspace);
    views->browser.setSearch(std::string(300, 'a'));
    EXPECT_EQ(views->browser.searchText().size(), 127u);
}

TEST(Workspace, SelectingARecordBringsTheRecordWindowForward) {
    Shelf shelf;
    std::vector<std::string> shown;
    shelf.workspace.showWindow = [&](const std::string& title) { shown.push_back(title); };
    const RecordRef key{TableType::Monsters, RecordKind::Monster, 4};
    shelf.workspace.select(key);
    EXPECT_EQ(shelf.workspace.selection, key);
    EXPECT_TRUE(shelf.workspace.selectionChanged);
    EXPECT_EQ(shown, std::vector<std::string>{"Record"});
}

RecordIndex smallIndex() {
    RecordIndex index;
    RecordTable things;
    things.kind = TableType::Things;
    things.records.emplace_back(TableType::Things, RecordKind::Type, 0, "Mimic");
    things.records.emplace_back(TableType::Things, RecordKind::Type, 1, "BlackWolf");
    index.tables.push_back(std::move(things));
    RecordTable monsters;
    monsters.kind = TableType::Monsters;
    monsters.records.emplace_back(TableType::Monsters, RecordKind::Monster, 0, "BlackWolf");
    index.tables.push_back(std::move(monsters));
    RecordTable modifiers;
    modifiers.kind = TableType::Modifiers;
    modifiers.records.emplace_back(TableType::Modifiers, RecordKind::Armour, 0, "Leather");
    modifiers.records.emplace_back(TableType::Modifiers, RecordKind::Weapon, 1, "Sword");
    index.tables.push_back(std::move(modifiers));
    index.reindex();
    return index;
}

TEST(RecordLookup, PrefixesNameAKindAndOtherTextsSearchEveryName) {
    const RecordIndex index = smallIndex();
    struct Case {
        const char* text;
        std::optional<RecordRef> expected;
    };
    const RecordRef mimic{TableType::Things, RecordKind::Type, 0};
    const RecordRef wolfType{TableType::Things, RecordKind::Type, 1};
    const RecordRef wolfMonster{TableType::Monsters, RecordKind::Monster, 0};
    const RecordRef leather{TableType::Modifiers, RecordKind::Armour, 0};
    const Case cases[] = {
        {"monster:BlackWolf", wolfMonster}, // the monster, not the first hit of the search
        {"MONSTER:blackwolf", wolfMonster}, // prefix and name in any case
        {"Monster:Nothing", std::nullopt},  // a known prefix doesn't fall back to the search
        {"armor:Leather", leather},
        {"armour:Leather", leather},
        {"weapon:Leather", std::nullopt},
        {"thing:mimic", mimic},
        {"blackwolf", wolfType}, // no colon: the first name that holds it
        {"imi", mimic},
        {"nosuch:Mimic", std::nullopt}, // an unknown prefix searches the whole text
        {"nothing_here", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findRecordByText(index, c.text), c.expected) << c.text;
}

TEST(RecordLookup, TheEighteenPrefixes) {
    const std::pair<const char*, int> prefixes[] = {
        {"thing", 0},   {"spell", 1},    {"ability", 2},   {"sound", 3},   {"floor", 5},   {"edge", 6},
        {"wall", 7},    {"image", 8},    {"weapon", 9},    {"armor", 10},  {"armour", 10}, {"modifier", 11},
        {"tuning", 12}, {"monster", 13}, {"soundset", 14}, {"string", 15}, {"sample", 16}, {"file", 17},
    };
    for (const auto& [prefix, kind] : prefixes) {
        const auto found = recordKindOfPrefix(prefix);
        ASSERT_TRUE(found.has_value()) << prefix;
        EXPECT_EQ(static_cast<int>(*found), kind) << prefix;
    }
    for (const char* other : {"avnt", "", "things", "imageview"})
        EXPECT_FALSE(recordKindOfPrefix(other).has_value()) << other;
}

TEST(SamplePlayer, PlaysOnTheDummyDeviceAndRefusesEmptySounds) {
    SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
    ASSERT_TRUE(SDL_Init(0));
    SamplePlayer player;
    const qor::audio::Pcm empties[] = {
        {22050, 0, {1, 2}},
        {0, 1, {1, 2}},
        {22050, 1, {}},
    };
    for (const auto& sound : empties) {
        EXPECT_FALSE(player.play(sound, "x"));
        EXPECT_EQ(player.message(), "nothing to play");
        EXPECT_FALSE(player.playing());
        EXPECT_EQ(player.position(), 0.0);
    }
    qor::audio::Pcm twoSeconds{11025, 2, std::vector<std::int16_t>(11025 * 2 * 2, 100)};
    ASSERT_TRUE(player.play(twoSeconds, "Wolf")) << player.message();
    EXPECT_EQ(player.name(), "Wolf");
    EXPECT_EQ(player.message(), "");
    EXPECT_DOUBLE_EQ(player.length(), 2.0);
    EXPECT_GE(player.position(), 0.0);
    EXPECT_LE(player.position(), 2.0);
    EXPECT_TRUE(player.shown());
    player.stop();
    EXPECT_FALSE(player.playing());
    EXPECT_FALSE(player.shown());
    EXPECT_EQ(player.position(), 0.0);
    SDL_Quit();
}

TEST(SamplePlayer, PositionFollowsWhatIsLeftInTheQueue) {
    EXPECT_DOUBLE_EQ(playedSeconds(500, 1000, 2.0), 1.0);
    EXPECT_DOUBLE_EQ(playedSeconds(1000, 1000, 2.0), 0.0);
    EXPECT_DOUBLE_EQ(playedSeconds(0, 1000, 2.0), 2.0);
    EXPECT_DOUBLE_EQ(playedSeconds(-1, 1000, 2.0), 2.0); // SDL's failure reads as drained
    EXPECT_DOUBLE_EQ(playedSeconds(5, 0, 2.0), 0.0);
    EXPECT_EQ(playingText("Wolf", 0.25, 2.0, true), "Playing Wolf 0.2 s of 2.0 s");
    EXPECT_EQ(playingText("Wolf", 2.0, 2.0, false), "Played Wolf 2.0 s of 2.0 s");
}

TEST(ReadWave, AFileLargerThanTheBoundIsRefusedBeforeItIsRead) {
    qor::testdata::TempFolder dir;
    const std::filesystem::path big = dir.write("big.wav", std::string("RIFF\0\0\0\0WAVE", 12));
    // Sparse: its size is past the bound without the bytes being there.
    std::filesystem::resize_file(big, kMaxWaveBytes + 1);
    try {
        readWave(big);
        ADD_FAILURE() << "read";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  fmt::format("too large for a sound ({} bytes, at most {})", kMaxWaveBytes + 1, kMaxWaveBytes));
    }
    std::filesystem::resize_file(big, 12);
    EXPECT_THROW(readWave(big), std::exception); // a header alone: the decoder's refusal
    const std::filesystem::path text = dir.write("notes.wav", std::string("hello there"));
    EXPECT_THROW(readWave(text), std::runtime_error);
}

} // namespace

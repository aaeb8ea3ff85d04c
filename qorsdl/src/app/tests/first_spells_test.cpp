// A new solo caster on the fixture folder: its class's first map gives it
// its first spells, which its book then holds (read back from the save the
// game makes on arrival).
#include "qorsdl/src/app/tests/app_test_support.h"

#include "qor/player/list_sections.h"
#include "qor/player/player_file.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qorsdl {
namespace {

using test::readText;
using test::runProgram;

TEST(Qorcore, ANewSoloCasterKnowsItsClassesFirstSpells) {
    qor::testdata::installTestKeyTable();
    qor::testdata::TempFolder game("qor-game"), home("qor-home");
    ASSERT_EQ(runProgram(TESTDATA_PROGRAM, {game.path().string()}), 0);
    const std::map<std::string, std::string> env = {{"SDL_VIDEO_DRIVER", "offscreen"},
                                                    {"SDL_AUDIO_DRIVER", "dummy"},
                                                    {"XDG_DATA_HOME", (home / "data").string()},
                                                    {"HOME", home.path().string()},
                                                    {"QOR_DATA", ""}};
    struct Case {
        const char* cls;
        const char* map;
        std::vector<std::string> spells;
    };
    const Case cases[] = {
        {"wizard", "Wiz01a", {"SPELL_BLINK", "SPELL_FIREBALL", "SPELL_LESSER_HEAL"}},
        {"conjurer", "Con01a", {"SPELL_FIST", "SPELL_LESSER_HEAL"}},
    };
    for (const Case& c : cases) {
        const auto log = home / (std::string(c.cls) + ".txt");
        std::filesystem::remove_all(game / "Save");
        ASSERT_EQ(runProgram(QORCORE_PROGRAM,
                             {"--game-dir", game.path().string(), "--solo", "--class", c.cls, "--no-audio", "--no-gpu",
                              "--log", log.string(), "--screenshot", (home / "s.png").string(), "--shot-after", "4"},
                             env),
                  0)
            << readText(log);
        const std::string text = readText(log);
        ASSERT_NE(text.find(std::string("solo: saved AUTOSAVE on ") + c.map + ".map"), std::string::npos) << text;
        const qor::player::PlayerFile plr = qor::player::loadPlayerFile(game / "Save" / "AUTOSAVE" / "Player.plr");
        const auto* section = plr.find(qor::player::spellbookSection);
        ASSERT_NE(section, nullptr) << c.cls;
        const qor::player::Spellbook book = qor::player::readSpellbook(section->data.data(), section->data.size());
        ASSERT_TRUE(book.entries) << c.cls;
        std::vector<std::string> known;
        for (const auto& entry : *book.entries)
            known.push_back(entry.name);
        std::sort(known.begin(), known.end());
        EXPECT_EQ(known, c.spells) << c.cls;
        // Each is known at the first level, and the arrival's notices are texts, not keys.
        for (const auto& entry : *book.entries)
            EXPECT_EQ(entry.level, 1u) << entry.name;
        EXPECT_EQ(text.find("system: plyrspel.c:"), std::string::npos) << text;
    }
}

} // namespace
} // namespace qorsdl

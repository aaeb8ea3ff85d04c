// A new solo caster on the fixture folder: its class's first map hands it
// the books of its first spells one after another; each is learnt and flies
// from the book into the spell bar, and the save the game makes on arrival
// holds those learnt by then.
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
        std::vector<std::string> spells; // in their book's order
        std::vector<std::string> texts;  // in the order they come
    };
    const Case cases[] = {
        {"wizard",
         "Wiz01a",
         {"SPELL_BLINK", "SPELL_FIREBALL", "SPELL_LESSER_HEAL"},
         {"Fireball", "Blink", "Lesser Heal"}},
        {"conjurer", "Con01a", {"SPELL_FIST", "SPELL_LESSER_HEAL"}, {"Fist of Vengeance", "Lesser Heal"}},
    };
    for (const Case& c : cases) {
        const auto log = home / (std::string(c.cls) + ".txt");
        std::filesystem::remove_all(game / "Save");
        ASSERT_EQ(runProgram(QORCORE_PROGRAM,
                             {"--game-dir", game.path().string(), "--solo", "--class", c.cls, "--no-audio", "--no-gpu",
                              "--log", log.string(), "--screenshot", (home / "s.png").string(), "--shot-after", "20"},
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
        ASSERT_FALSE(known.empty()) << c.cls;
        EXPECT_TRUE(std::includes(c.spells.begin(), c.spells.end(), known.begin(), known.end())) << c.cls;
        // Every first spell is learnt, in its turn, and flies to the bar.
        std::size_t at = 0;
        for (const std::string& name : c.texts) {
            at = text.find("system: You learned " + name + ".", at);
            ASSERT_NE(at, std::string::npos) << name << "\n" << text;
            const std::size_t landed = text.find("book flight lands", at);
            ASSERT_NE(landed, std::string::npos) << name << "\n" << text;
        }
        std::size_t flights = 0;
        for (std::size_t p = text.find("book flight lands"); p != std::string::npos;
             p = text.find("book flight lands", p + 1))
            ++flights;
        EXPECT_EQ(flights, c.texts.size()) << text;
        // Each is known at the first level, and the arrival's notices are texts, not keys.
        for (const auto& entry : *book.entries)
            EXPECT_EQ(entry.level, 1u) << entry.name;
        EXPECT_EQ(text.find("system: plyrspel.c:"), std::string::npos) << text;
    }
}

} // namespace
} // namespace qorsdl

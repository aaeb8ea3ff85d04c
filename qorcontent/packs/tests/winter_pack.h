#pragma once
// The "Winter" pack over the fixture game folder: an edit of every file a
// pack holds, the exact texts its save must give, and the helpers that read
// a saved pack back with the game's own appliers.

#include "qorcontent/packs/pack_editor.h"

#include "qor/content/pack_discovery.h"
#include "qor/content/packs_in_use.h"
#include "qor/content/table_patches.h"
#include "qor/content/thing_patches.h"
#include "qor/core/files.h"
#include "qor/crypto/cipher.h"
#include "testdata/fixture_game.h"
#include "testdata/sound_files.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace winter_test {

namespace fs = std::filesystem;
using videotools::content::PackEditor;

inline std::vector<std::uint8_t> shortWave(double hz) {
    return qor::testdata::pcm16Wave(22050, 1, qor::testdata::sine(hz, 22050, 2205, 1));
}

// The texts a save of the Winter pack writes, by file name.
inline const std::map<std::string, std::string>& winterFiles() {
    static const std::map<std::string, std::string> files = {
        {"gamedata.patch",
         "# gamedata.patch: changes to gamedata.bin (a QoR Core content pack, Winter)\n"
         "BaseHealth = 120;\n"
         "-BaseMana = ;\n"},
        {"monster.patch",
         "# monster.patch: changes to monster.bin (a QoR Core content pack, Winter)\n"
         "StoneGolem\n"
         "    HEALTH 160\n"
         "    ARENA -HEALTH -\n"
         "END\n"
         "Ogre\n"
         "    SOLO HEALTH 35\n"
         "END\n"
         "Barrel\n"
         "    HEALTH 60\n"
         "END\n"},
        {"soundset.patch",
         "# soundset.patch: changes to soundset.bin (a QoR Core content pack, Winter)\n"
         "Bat\n"
         "    INJURED_SOUND BarrelBreak\n"
         "END\n"},
        {"modifier.patch",
         "# modifier.patch: changes to modifier.bin (a QoR Core content pack, Winter)\n"
         "MATERIAL\n"
         "    Steel\n"
         "        WORTH = 7;\n"
         "    END\n"
         "END\n"},
        {"strings.patch",
         "# strings.patch: changes to qor.csf's texts (a QoR Core content pack, Winter)\n"
         "GUIQuit.c:ReallyQuitTitle = Leave the Winter?\n"
         "GUIQuit.c:ReallyQuitTitle.speech = winter_quit\n"
         "GUIQuit.c:ReallyQuitMessage = Really quit? C:\\\\Winter\n"
         "GUIQuit.c:ReallyQuitMessage += Stay warm\n"
         "-SelChar.wnd:Import\n"},
        {"thing.patch",
         "# thing.patch: changes to thing.bin's object types, and new ones (a QoR Core content pack, "
         "Winter)\n"
         "NEW SnowWolf LIKE Wolf\n"
         "    HEALTH = 80\n"
         "END\n"
         "Barrel\n"
         "    HEALTH = 25\n"
         "END\n"
         "Wolf\n"
         "    -EXPERIENCE\n"
         "END\n"},
        {"pack.txt", "title = Winter\n"},
    };
    return files;
}

// The fixture game folder, opened by an editor.
struct FixtureGame {
    qor::testdata::TempFolder game{"qor-winter-game"};
    qor::testdata::TempFolder work{"qor-winter-pack"};
    PackEditor editor;

    FixtureGame() {
        qor::testdata::installTestKeyTable();
        qor::testdata::writeFixtureGame(game.path());
        editor.openGame(game.path());
    }
};

// Makes the Winter pack in `e` (whose game folder is the fixture's), with
// its WAVs written under `wavs`, to be saved into `folder`.
inline void makeWinter(PackEditor& e, const fs::path& folder, const qor::testdata::TempFolder& wavs) {
    e.reset();
    e.folder = folder;
    e.name = "Winter";
    ASSERT_TRUE(e.setTableValue(0, "", "", "BaseHealth", 0, "120"));
    e.removeTableKey(0, "", "", "BaseMana", 0);
    ASSERT_TRUE(e.setTableValue(1, "", "StoneGolem", "HEALTH", 0, "160"));
    ASSERT_TRUE(e.setTableValue(1, "", "Ogre", "HEALTH", 1, "35"));
    e.removeTableKey(1, "", "StoneGolem", "HEALTH", 2);
    // As a loaded pack keeps a record the stock table lacks (monster.bin has
    // no Barrel).
    e.tableExtraText[1] = "Barrel\n    HEALTH 60\nEND\n";
    e.tableStale[1] = true;
    ASSERT_TRUE(e.setTableValue(2, "", "Bat", "INJURED_SOUND", 0, "BarrelBreak"));
    ASSERT_TRUE(e.setTableValue(3, "MATERIAL", "Steel", "WORTH", 0, "7"));
    ASSERT_EQ(e.setTexts("GUIQuit.c:ReallyQuitTitle", {u"Leave the Winter?"}, std::string("winter_quit")), "");
    ASSERT_EQ(e.setTexts("GUIQuit.c:ReallyQuitMessage", {u"Really quit? C:\\Winter", u"Stay warm"}, std::nullopt), "");
    e.takeAwayLabel("SelChar.wnd:Import");
    ASSERT_EQ(e.addNewType("SnowWolf", "Wolf"), "");
    ASSERT_EQ(e.setThingValue("SnowWolf", "HEALTH", "80"), "");
    ASSERT_EQ(e.setThingValue("Barrel", "HEALTH", "25"), "");
    ASSERT_EQ(e.removeThingKey("Wolf", "EXPERIENCE"), "");
    e.setSoundFile(0, "barrel", wavs.write("chosen/snowy barrel.wav", shortWave(660)));
    e.setSoundFile(1, "WinterHello", wavs.write("chosen/hello.wav", shortWave(330)));
}

// The whole files of a folder, by path relative to it.
inline std::map<std::string, std::string> folderFiles(const fs::path& folder) {
    std::map<std::string, std::string> out;
    if (!fs::exists(folder))
        return out;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        const std::vector<std::uint8_t> bytes = qor::readFile(entry.path());
        out[fs::relative(entry.path(), folder).generic_string()] = std::string(bytes.begin(), bytes.end());
    }
    return out;
}

// What the game's appliers say of the packs of `mods` over the fixture
// game's stock files: every line, in the order the game makes them.
inline std::vector<std::string> gameApplies(const fs::path& mods, const fs::path& game) {
    std::vector<std::string> lines;
    const std::vector<qor::content::Pack> packs = qor::content::discoverPacks(mods, &lines);
    const int keys[] = {qor::kGameDataKey, qor::kMonsterKey, qor::kSoundSetKey, qor::kModifierKey};
    const char* names[] = {"gamedata.bin", "monster.bin", "soundset.bin", "modifier.bin"};
    for (int kind = 0; kind < 4; ++kind) {
        std::vector<std::uint8_t> text = qor::testdata::decipherFile(keys[kind], qor::readFile(game / names[kind]));
        qor::content::patchTable(static_cast<qor::content::TableKind>(kind), text, packs, lines);
    }
    std::vector<std::uint8_t> csf = qor::readFile(game / "qor.csf");
    qor::content::patchStrings(csf, packs, lines);
    qor::things::ThingDb db = qor::testdata::fixtureThingDb();
    qor::content::PacksInUse record;
    qor::content::patchThings(db, packs, lines, record);
    return lines;
}

} // namespace winter_test

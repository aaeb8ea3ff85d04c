#pragma once
// A small game folder for the pack editor's tests: the four text tables, a
// string table and a thing.bin, enciphered with the test key table (which
// the helpers install), each holding the few records the tests need.

#include "qorcontent/packs/pack_editor.h"

#include "qor/crypto/cipher.h"
#include "testdata/draw_record_builder.h"
#include "testdata/string_table_writer.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include <string>
#include <string_view>
#include <vector>

namespace pack_test {

inline std::vector<std::uint8_t> enciphered(int key, std::string_view text) {
    return qor::testdata::encipherFile(key, std::vector<std::uint8_t>(text.begin(), text.end()), true);
}

inline const std::string kMonsters =
    "Ogre\nHEALTH 50\nSOLO HEALTH 30\nSPEED 128\nEND\n"
    "Bat\nHEALTH 10\nEND\n";
inline const std::string kModifiers =
    "WEAPON_DEFINITIONS\nSword\n  DAMAGE = 10;\nEND\nEND\n"
    "ARMOR_DEFINITIONS\nHelm\n  ARMOR = 3;\nEND\nEND\n"
    "EFFECTIVENESS\nEND\nMATERIAL\nEND\nENCHANTMENT\nEND\n";

// The object types: Barrel (no menu icon), Ogre (menu icon 7), Chest.
inline qor::testdata::ThingDbBuilder packThings() {
    qor::testdata::ThingDbBuilder b;
    b.addType("Barrel", {"CLASS = OBSTACLE", "HEALTH = 20", "WEIGHT = 30"});
    b.addType("Ogre", {"CLASS = MONSTER", "HEALTH = 50", "SPEED = 4"}).menuIcon = qor::testdata::imageNumber(7);
    b.addType("Chest", {"CLASS = OBSTACLE + IMMOBILE"});
    return b;
}

// Labels: GUI:Ok "Ok"; Msg:Found "Found %s and %d"; Msg:Two "One %d", "Two %d";
// Msg:Mixed "One %d", "Two %s"; Inv:Text stored inverted "Back"; Say:Hello
// "Hello" with speech "hello".
inline std::vector<std::uint8_t> packStrings() {
    qor::testdata::CsfWriter csf(3, 6, 8);
    csf.label("GUI:Ok", 1).text(u"Ok");
    csf.label("Msg:Found", 1).text(u"Found %s and %d");
    csf.label("Msg:Two", 2).text(u"One %d").text(u"Two %d");
    csf.label("Msg:Mixed", 2).text(u"One %d").text(u"Two %s");
    std::vector<std::uint16_t> inverted;
    for (char16_t c : std::u16string_view(u"Back"))
        inverted.push_back(static_cast<std::uint16_t>(~c));
    csf.label("Inv:Text", 1).units(qor::testdata::kCsfInvertedTag, inverted);
    csf.label("Say:Hello", 1).units(qor::testdata::kCsfPlainExtraTag, {u'H', u'e', u'l', u'l', u'o'}).extra("hello");
    return csf.out.b;
}

inline void writePackGame(const qor::testdata::TempFolder& game) {
    qor::testdata::installTestKeyTable();
    game.write("gamedata.bin", enciphered(qor::kGameDataKey, "BaseHealth = 100\nBaseMana = 50\n"));
    game.write("monster.bin", enciphered(qor::kMonsterKey, kMonsters));
    game.write("soundset.bin", enciphered(qor::kSoundSetKey, "Bat\nDIE_SOUND BarrelBreak\nEND\n"));
    game.write("modifier.bin", enciphered(qor::kModifierKey, kModifiers));
    game.write("qor.csf", packStrings());
    game.write("thing.bin", packThings().fileBytes());
}

// An editor that has opened a fresh small game folder.
struct OpenedGame {
    qor::testdata::TempFolder game;
    videotools::content::PackEditor editor;

    OpenedGame() {
        writePackGame(game);
        editor.openGame(game.path());
    }
};

} // namespace pack_test

#include "qorcontent/gamefiles/record_links.h"

#include "qorcontent/gamefiles/tests/record_files.h"

#include "qor/audio/sound_names.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace videotools::content;
using namespace records_test;
namespace things = qor::things;

namespace {

// A link as text: its text, then " -> " and the target's name, or " (none)".
std::vector<std::string> shown(const RecordIndex& index, const std::vector<RecordLink>& links) {
    std::vector<std::string> out;
    for (const RecordLink& l : links) {
        if (!l.target) {
            out.push_back(l.text + " (none)");
            continue;
        }
        const Record* r = index.record(*l.target);
        out.push_back(l.text + " -> " + (r ? r->name : "(missing)") + " #" +
                      std::to_string(static_cast<int>(l.target->kind)));
    }
    return out;
}

struct World {
    qor::testdata::TempFolder folder;
    GameFiles files;
    RecordIndex index;

    World() {
        qor::testdata::ThingDbBuilder db;
        db.addTypeOfClass("Ogre", "MONSTER",
                          {"prettyname = thing:Ogre", "DESCRIPTION = thing:OgreDesc", "AUDIOLOOP = Loop"});
        db.addType("Sword", {"PRETTYNAME = THING:SWORD"});
        db.addType("Arrow");
        db.addType("bat");
        things::SpellRecord& spell = db.addSpell(1);
        spell.title = "spell:Title";
        spell.description = "spell:NoSuchLabel";
        spell.castSound = "Loop";
        spell.onSound = "";
        spell.offSound = "NULL";
        db.addSound("Loop", {"loop.wav", "sub/Other.WAV", ".hidden", "", "a.b.c"});
        files.things = db.db;
        files.things->buildIndex();
        setModifiers(files,
                     "WEAPON_DEFINITIONS\nSword\nEND\nNoSuchThing\nEND\nEND\n"
                     "ARMOR_DEFINITIONS\nSword\nEND\nEND\n"
                     "MATERIAL\nSteel\nDESC = mat:Steel;\nIDENTIFYDESC = mat:Missing;\nEND\nEND\n");
        setMonsters(files, "OGRE\nHEALTH 9\nMISSILE_NAME Arrow\nEND\nBat\nHEALTH 1\nEND\n");
        setSoundSets(files,
                     "Ogre\nDIE_SOUND BarrelBreak\nIDLE_SOUND BarrelBreak\nMOVE_SOUND BarrelBreak\n"
                     "END\n"
                     "Bat\nEND\n");
        files.soundSets->records[0].sounds[2] = 1;
        files.soundSets->records[0].sounds[4] = 1;    // named twice, linked once
        files.soundSets->records[0].sounds[3] = 5000; // no stock name
        setStrings(files,
                   {{"thing:ogre",
                     {{u"Ogre", "ogre01"}, {u"Ogre!", ""}, {u"Grr", "sub/Ogre02.wav"}, {u"Hm", "dir/OGRE01.wav"}}},
                    {"thing:Sword", {{u"Sword", ""}}},
                    {"GUIMenu.WND:Title", {{u"Menu", ""}}},
                    {"x.wnd", {{u"no colon", ""}}},
                    // Ends otherwise before its first colon.
                    {"a.wnd.txt:Word", {{u"ends otherwise", ""}}},
                    {".wnd:Short", {{u"too short", ""}}},
                    {"mat:Steel", {{u"Steel", "OGRE01"}}},
                    {"spell:Title", {{u"Fire", ""}}}});
        setAudio(files, folder, {{"loop", 22050, 4, 0, {0, 0}, {}}, {"Other", 22050, 4, 0, {0, 0}, {}}});
        files.dialogFiles = {folder / "Dialog/Ogre01.wav", folder / "Dialog/silent.wav"};
        files.windowFiles = {folder / "window/guimenu.wnd"};
        index = RecordIndex::build(files);
    }

    std::vector<std::string> links(TableType table, RecordKind kind, std::uint32_t id) const {
        return shown(index, recordLinks(files, index, {table, kind, id}));
    }
};

TEST(RecordLinks, FindByKindAndName) {
    const World w;
    EXPECT_EQ(w.index.find(RecordKind::Type, "OGRE"), (RecordRef{TableType::Things, RecordKind::Type, 0}));
    EXPECT_EQ(w.index.find(RecordKind::Type, "BAT"), (RecordRef{TableType::Things, RecordKind::Type, 3}));
    const std::string spell(things::spellName(1));
    EXPECT_TRUE(w.index.find(RecordKind::Spell, spell));
    std::string lowered = spell;
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_FALSE(w.index.find(RecordKind::Spell, lowered));
    // Sword is a weapon and an armour: each kind finds its own.
    EXPECT_EQ(w.index.find(RecordKind::Armour, "Sword"), (RecordRef{TableType::Modifiers, RecordKind::Armour, 0}));
}

TEST(RecordLinks, ThingType) {
    const World w;
    EXPECT_EQ(w.links(TableType::Things, RecordKind::Type, 0),
              (std::vector<std::string>{"monster.bin: OGRE -> OGRE #13", "sound set: Ogre -> Ogre #14",
                                        "string (PRETTYNAME): thing:Ogre -> thing:ogre #15",
                                        "string (DESCRIPTION): thing:OgreDesc (none)",
                                        "sound event (AUDIOLOOP): Loop -> Loop #3"}));
    EXPECT_EQ(
        w.links(TableType::Things, RecordKind::Type, 1),
        (std::vector<std::string>{"modifier.bin weapon: Sword -> Sword #9", "modifier.bin armour: Sword -> Sword #10",
                                  "string (PRETTYNAME): THING:SWORD -> thing:Sword #15"}));
    EXPECT_TRUE(w.links(TableType::Things, RecordKind::Type, 2).empty());
    // Sound sets match exactly: "bat" has no set, only its monster.
    EXPECT_EQ(w.links(TableType::Things, RecordKind::Type, 3),
              (std::vector<std::string>{"monster.bin: Bat -> Bat #13"}));
}

TEST(RecordLinks, PackTypesLinkByNameOnly) {
    World w;
    things::ThingDb working = *w.files.things;
    things::ThingType chief;
    chief.name = "Bat";
    chief.lines = {"PRETTYNAME = thing:ogre"};
    working.types.push_back(chief);
    w.index.addPackTypes(working, 4);
    // The type lies past the opened thing.bin: its lines are the pack's, not
    // these files'.
    EXPECT_EQ(w.links(TableType::Things, RecordKind::Type, 4),
              (std::vector<std::string>{"monster.bin: Bat -> Bat #13", "sound set: Bat -> Bat #14"}));
}

TEST(RecordLinks, SpellsAndSoundEvents) {
    const World w;
    EXPECT_EQ(w.links(TableType::Things, RecordKind::Spell, 0),
              (std::vector<std::string>{"string: spell:Title -> spell:Title #15", "string: spell:NoSuchLabel (none)",
                                        "sound event: Loop -> Loop #3"}));
    EXPECT_EQ(w.links(TableType::Things, RecordKind::SoundEvent, 0),
              (std::vector<std::string>{"Audio.bag: loop -> loop #16", "Audio.bag: Other -> Other #16",
                                        "Audio.bag: .hidden (none)", "Audio.bag: a.b (none)"}));
}

TEST(RecordLinks, DefinitionsModifiersMonstersAndSoundSets) {
    const World w;
    EXPECT_EQ(w.links(TableType::Modifiers, RecordKind::Weapon, 0),
              (std::vector<std::string>{"thing: Sword -> Sword #0"}));
    EXPECT_EQ(w.links(TableType::Modifiers, RecordKind::Weapon, 1),
              (std::vector<std::string>{"thing: NoSuchThing (none)"}));
    EXPECT_EQ(w.links(TableType::Modifiers, RecordKind::Armour, 0),
              (std::vector<std::string>{"thing: Sword -> Sword #0"}));
    EXPECT_EQ(w.links(TableType::Modifiers, RecordKind::Modifier, 0),
              (std::vector<std::string>{"string: mat:Steel -> mat:Steel #15", "string: mat:Missing (none)"}));
    EXPECT_EQ(w.links(TableType::Monsters, RecordKind::Monster, 0),
              (std::vector<std::string>{"thing: OGRE -> Ogre #0", "missile: Arrow -> Arrow #0"}));
    EXPECT_EQ(w.links(TableType::Monsters, RecordKind::Monster, 1),
              (std::vector<std::string>{"thing: Bat -> bat #0", "sound set: Bat -> Bat #14"}));
    // One link for a sound named three times; an id without a name none.
    EXPECT_EQ(w.links(TableType::SoundSets, RecordKind::SoundSet, 0),
              (std::vector<std::string>{"thing: Ogre -> Ogre #0", "monster.bin: Ogre -> OGRE #13",
                                        "sound event: " + std::string(qor::audio::soundName(1)) + " (none)",
                                        "sound event: BarrelBreak (none)"}));
}

TEST(RecordLinks, StringsAndDialogFiles) {
    const World w;
    EXPECT_EQ(w.links(TableType::Strings, RecordKind::String, 0),
              (std::vector<std::string>{"dialog: ogre01.wav -> Ogre01.wav #17", "dialog: sub/Ogre02.wav.wav (none)",
                                        "dialog: dir/OGRE01.wav.wav -> Ogre01.wav #17",
                                        "thing (PRETTYNAME): Ogre -> Ogre #0"}));
    EXPECT_EQ(w.links(TableType::Strings, RecordKind::String, 1),
              (std::vector<std::string>{"thing (PRETTYNAME): Sword -> Sword #0"}));
    EXPECT_EQ(w.links(TableType::Strings, RecordKind::String, 2),
              (std::vector<std::string>{"window: GUIMenu.WND -> guimenu.wnd #17"}));
    for (std::uint32_t id : {3u, 4u})
        EXPECT_TRUE(w.links(TableType::Strings, RecordKind::String, id).empty()) << id;
    // ".wnd" alone is a window file's name.
    EXPECT_EQ(w.links(TableType::Strings, RecordKind::String, 5), (std::vector<std::string>{"window: .wnd (none)"}));

    // A dialog file links each label that speaks it once.
    EXPECT_EQ(w.links(TableType::Dialog, RecordKind::File, 0),
              (std::vector<std::string>{"string: thing:ogre -> thing:ogre #15", "string: mat:Steel -> mat:Steel #15"}));
    EXPECT_TRUE(w.links(TableType::Dialog, RecordKind::File, 1).empty());
    EXPECT_TRUE(w.links(TableType::Windows, RecordKind::File, 0).empty());
}

TEST(RecordLinks, NoLinksForWhatTheIndexOrTheFilesLack) {
    const World w;
    EXPECT_TRUE(w.links(TableType::Things, RecordKind::Type, 99).empty());
    EXPECT_TRUE(w.links(TableType::Strings, RecordKind::Type, 0).empty());
    for (const RecordKind kind : {RecordKind::Floor, RecordKind::Audio, RecordKind::Tuning, RecordKind::ImageView})
        EXPECT_TRUE(w.links(TableType::Things, kind, 0).empty());

    // The same index over files that lack its tables, or hold shorter ones:
    // no read past a table's end, no links.
    GameFiles other;
    other.things.emplace();
    other.modifiers.emplace();
    other.soloMonsters.emplace();
    other.soundSets.emplace();
    other.strings.emplace();
    const GameFiles empty;
    for (const GameFiles* f : std::initializer_list<const GameFiles*>{&other, &empty})
        for (const RecordTable& table : w.index.tables)
            for (const Record& r : table.records) {
                const std::vector<RecordLink> links = recordLinks(*f, w.index, r.ref());
                // A type's links by name need no table of the files.
                if (r.kind != RecordKind::Type) {
                    EXPECT_TRUE(links.empty()) << r.name;
                }
            }
}

TEST(RecordLinks, AddLinkAndStems) {
    const World w;
    std::vector<RecordLink> links;
    addLink(links, w.index, "nothing", RecordKind::Type, "");
    EXPECT_TRUE(links.empty());
    addLink(links, w.index, "bad \xFF text", RecordKind::Type, "arrow");
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].text, "bad \xEF\xBF\xBD text");
    EXPECT_EQ(links[0].target, (RecordRef{TableType::Things, RecordKind::Type, 2}));

    struct Case {
        const char* name;
        const char* stem;
    };
    for (const Case& c : {Case{"a.wav", "a"}, Case{"dir/b.WAV", "b"}, Case{"x.y.z", "x.y"}, Case{".hidden", ".hidden"},
                          Case{"..", ".."}, Case{".", "."}, Case{"dir/", ""}, Case{"", ""}, Case{"noext", "noext"},
                          Case{"dir\\c.wav", "dir\\c"}, Case{"trail.", "trail"}, Case{"..a", "."}})
        EXPECT_EQ(nameStem(c.name), c.stem) << c.name;
}

} // namespace

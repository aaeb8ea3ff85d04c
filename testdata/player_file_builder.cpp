#include "testdata/player_file_builder.h"

#include "qor/player/game_data_section.h"
#include "qor/player/list_sections.h"
#include "qor/player/spell_sets.h"
#include "testdata/test_key_table.h"

#include <fstream>

namespace qor::testdata {

namespace fs = std::filesystem;
using namespace qor::player;

qor::StockKeys testPlayerKeys() {
    return qor::StockKeys(testKeyTable());
}

FileInfo sampleFileInfo(std::u16string name, std::uint8_t characterClass, std::uint32_t characterKind,
                        const SaveTime& date) {
    FileInfo info;
    info.characterKind = characterKind;
    info.name = std::move(name);
    info.characterClass = characterClass;
    info.saveTime = date;
    info.colours = {{{200, 150, 100}, {230, 190, 160}, {90, 60, 30}, {90, 60, 30}, {90, 60, 30}}};
    info.clothes = {3, 7, 11, 1, 2};
    info.mapName = "War01a";
    info.chapter = 1;
    return info;
}

PlayerFile hostSections(std::u16string name, std::uint8_t characterClass, std::string mapName) {
    PlayerFile file;
    Attrib attrib;
    attrib.name = std::move(name);
    attrib.characterClass = characterClass;
    attrib.attributes = {50, 20, 30, 40};
    file.sections.push_back({attribSection, writeAttribSection(attrib)});

    Status status;
    status.body = Status::Body{150, 40, 120, 35, 0, 1, 2, 1234.5f, 0};
    file.sections.push_back({statusSection, writeStatusSection(status)});

    Spellbook book;
    book.entries = std::vector<Spellbook::Entry>{{"SPELL_FIREBALL", 2}, {"SPELL_BLINK", 1}};
    file.sections.push_back({spellbookSection, writeSpellbookSection(book)});

    // Only a warrior's section carries the ability cooldowns: readers skip
    // them for the other classes and refuse the bytes left over.
    Enchantment enchantment;
    enchantment.entries = std::vector<Enchantment::Entry>{{"ENCHANT_SHIELD", 300, 2, 40}};
    if (characterClass == 0)
        enchantment.cooldowns = Enchantment::Cooldowns{};
    file.sections.push_back({enchantmentSection, writeEnchantmentSection(enchantment)});

    FieldGuide guide;
    guide.names = std::vector<std::string>{"Bat", "Wolf"};
    file.sections.push_back({fieldGuideSection, writeFieldGuideSection(guide)});

    Journal journal;
    journal.entries = std::vector<Journal::Entry>{{"Journal:Start", 1}};
    file.sections.push_back({journalSection, writeJournalSection(journal)});

    GameData game;
    game.nextExtent = 1000000042;
    game.mapNameBytes.assign(mapName.begin(), mapName.end());
    game.mapNameBytes.resize(mapName.size() * 2, 0);
    game.questVariables = {{"Chapter", 1, 2}};
    file.sections.push_back({gameDataSection, writeGameDataSection(game)});

    file.sections.push_back({padSection, writePadSection(Pad{})});
    return file;
}

PlayerFile fullCharacterFile(const FileInfo& info) {
    PlayerFile file = hostSections(info.name, info.characterClass, info.mapName);
    const Gui gui = makeGui(defaultSpellSets(info.characterClass, 0, nullptr), info.characterClass);
    file.sections.push_back({guiSection, writeGuiSection(gui)});
    file.sections.push_back({fileInfoSection, writeFileInfoSection(info)});
    file.sections.push_back({musicSection, writeMusicSection(Music{11, Music::Body{{1, 2, 3, 4}, {}}})});
    return file;
}

PlayerFile questCharacterFile(const FileInfo& info, std::vector<std::uint8_t> inventory,
                              const std::vector<std::pair<std::string, std::uint32_t>>& spells,
                              const std::vector<std::string>& beasts) {
    PlayerFile file;
    Attrib attrib;
    attrib.characterKind = questCharacter;
    attrib.name = info.name;
    attrib.characterClass = info.characterClass;
    attrib.attributes = {50, 20, 30, 40};
    attrib.colours = info.colours;
    attrib.clothes = info.clothes;
    // A quest character keeps the extra lives it has left; these have the
    // two a quest starts with.
    attrib.extraLives = 2;
    file.sections.push_back({attribSection, writeAttribSection(attrib)});
    file.sections.push_back({inventorySection, std::move(inventory)});

    Spellbook book;
    std::vector<Spellbook::Entry> entries;
    for (const auto& [name, level] : spells)
        entries.push_back({name, level});
    book.entries = std::move(entries);
    file.sections.push_back({spellbookSection, writeSpellbookSection(book)});

    FieldGuide guide;
    guide.names = beasts;
    file.sections.push_back({fieldGuideSection, writeFieldGuideSection(guide)});

    GameData game;
    game.nextExtent = 1000000042;
    game.mapNameBytes.assign(info.mapName.begin(), info.mapName.end());
    game.mapNameBytes.resize(info.mapName.size() * 2, 0);
    file.sections.push_back({gameDataSection, writeGameDataSection(game)});
    file.sections.push_back({padSection, writePadSection(Pad{})});

    const Gui gui = makeGui(defaultSpellSets(info.characterClass, 0, nullptr), info.characterClass);
    file.sections.push_back({guiSection, writeGuiSection(gui)});
    file.sections.push_back({fileInfoSection, writeFileInfoSection(info)});
    file.sections.push_back({musicSection, writeMusicSection(Music{11, Music::Body{{1, 2, 3, 4}, {}}})});
    return file;
}

fs::path writeCharacter(const fs::path& path, const PlayerFile& file) {
    fs::create_directories(path.parent_path());
    writePlayerFile(path, file, testPlayerKeys());
    return path;
}

fs::path writeSaveFolder(const fs::path& saveRoot, const std::string& folder, const FileInfo& info,
                         std::initializer_list<std::string> maps) {
    const fs::path dir = saveRoot / "Save" / folder;
    FileInfo stamped = info;
    stamped.savePath = (dir / "Player.plr").string();
    for (char& c : stamped.savePath)
        if (c == '/')
            c = '\\';
    writeCharacter(dir / "Player.plr", fullCharacterFile(stamped));
    for (const std::string& map : maps) {
        fs::create_directories(dir / map);
        std::ofstream(dir / map / (map + ".map"), std::ios::binary) << "map " << map;
    }
    return dir;
}

} // namespace qor::testdata

#pragma once

// Character files and save folders for tests and benchmarks, made with the
// project's own section writers and enciphered with testKeyTable().

#include "qor/crypto/key_table.h"
#include "qor/player/identity_sections.h"
#include "qor/player/player_file.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qor::testdata {

// The stock keys of testKeyTable(), for the player files' key arguments.
qor::StockKeys testPlayerKeys();

// A character's header as character creation makes it: version 12, the
// given kind, class and date, colours and clothes filled in.
qor::player::FileInfo sampleFileInfo(std::u16string name, std::uint8_t characterClass, std::uint32_t characterKind,
                                     const qor::player::SaveTime& date);

// What a host writes for a character (Attrib, Status, Spellbook,
// Enchantment with the ability cooldowns for a warrior only, FieldGuide,
// Journal, GameData on `mapName`, then Pad), without an Inventory (that
// needs a thing database).
qor::player::PlayerFile hostSections(std::u16string name, std::uint8_t characterClass, std::string mapName);

// The host's sections followed by the front end's (GUI, FileInfo, Music)
// as a whole solo save file: the character of `info`.
qor::player::PlayerFile fullCharacterFile(const qor::player::FileInfo& info);

// A character made for quests as a quest host writes it and the front end
// adds to it: the quest kind in Attrib and FileInfo, what it carries
// (Inventory), its spells and beasts met, GameData on `info`'s map, Pad,
// then GUI (the class's first sets), FileInfo and Music. No Status,
// Enchantment or Journal: a quest refuses those.
qor::player::PlayerFile questCharacterFile(const qor::player::FileInfo& info, std::vector<std::uint8_t> inventory,
                                           const std::vector<std::pair<std::string, std::uint32_t>>& spells,
                                           const std::vector<std::string>& beasts);

// Writes the file enciphered to `path` (its folders made) and returns it.
std::filesystem::path writeCharacter(const std::filesystem::path& path, const qor::player::PlayerFile& file);

// A save slot: Save/<folder>/Player.plr under the root holding the full file
// of `info`, and a map folder with a map file for each name in maps.
std::filesystem::path writeSaveFolder(const std::filesystem::path& saveRoot, const std::string& folder,
                                      const qor::player::FileInfo& info, std::initializer_list<std::string> maps = {});

} // namespace qor::testdata

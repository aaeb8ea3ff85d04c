#pragma once

// The save folders of solo play under a save root (Save/AUTOSAVE,
// Save/SAVE0001 to Save/SAVE0013 and the working save Save/WORKING), the
// start of a new solo game in the working save, and the small questions the
// front end asks around saves.

#include "qor/crypto/key_table.h"
#include "qor/player/identity_sections.h"
#include "qor/player/list_sections.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qor {
class ByteWriter;
}

namespace qor::player {

inline constexpr int saveSlotCount = 14;

// "AUTOSAVE" for slot 0, else "SAVE" and at least four digits.
std::string saveFolderName(int slot);
// "War01a", "Wiz01a", "Con01a" by class; empty for other values.
std::string_view firstMap(int characterClass);

// Whether game folder/maps/con01a/con01a.map exists in any letter case.
bool soloCampaignInstalled(const std::filesystem::path& gameFolder);
// Creates Save when missing; whether Save/AUTOSAVE/Player.plr exists.
bool hasAutosave(const std::filesystem::path& saveRoot);
// The working save's copy of the map when there is one, else game
// folder/maps/name/name.map (unchecked). An empty path for a map name that
// is not one plain name once cut at its last ':'.
std::filesystem::path soloMapPath(const std::filesystem::path& saveRoot, const std::filesystem::path& gameFolder,
                                  std::string_view mapName);

// Bit 0 cleared, then bit 2 set for a quest character, else bit 1.
std::uint32_t markCharacterKind(std::uint32_t characterKind, bool quest);
// The header of a character file about to be written. Mode bit 0x2000 keeps
// a multiplayer kind (quest with 0x1000); otherwise the kind becomes solo.
FileInfo stampFileInfo(FileInfo info, std::string savePath, const SaveTime& date, std::uint8_t level,
                       std::string mapName, std::uint8_t chapter, std::uint32_t mode);

// One section in the container's form.
void appendSection(ByteWriter& w, std::uint32_t id, const std::vector<std::uint8_t>& data);
// GUI, FileInfo and Music, a u32 zero, zeros to a multiple of 8 (plain
// bytes). Lets the section writers' FormatError through.
std::vector<std::uint8_t> encodeBasicCharacterFile(const Gui& gui, const FileInfo& info, const Music& music);

// A path's text with every '/' made '\', as character files store it.
std::string storedSavePath(const std::filesystem::path& path);

// Starts a new solo game: the working save is emptied and its Player.plr
// holds the three sections of the new character. The bytes are made before
// anything is cleared, so a refusal of the writers leaves the working save
// as it was. The path written, or an empty path.
std::filesystem::path prepareWorkingSave(const std::filesystem::path& saveRoot, const FileInfo& info, const Gui& gui,
                                         const Music& music, const SaveTime& date, std::string_view mapName,
                                         const StockKeys& keys = {});
// A new solo character's start, whether the menus or the command line make
// him: the working save as prepareWorkingSave makes it, with every spell set
// and trap of his bars empty. What he learns reaches the bars as it is given
// (an announced award flies into a free slot), so the bars never hold what
// he does not know.
std::filesystem::path prepareNewSoloCharacter(const std::filesystem::path& saveRoot, const FileInfo& info,
                                              const Music& music, const SaveTime& date, std::string_view mapName,
                                              const StockKeys& keys = {});

} // namespace qor::player

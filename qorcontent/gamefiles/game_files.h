#pragma once
// One opened game folder as the content tool sees it: the game's tables, the
// string table, the sound bag and sorted lists of its loose files. A table
// file that is missing or that its reader rejects leaves its member empty and
// a status entry saying why; opening the folder never fails because of one.

#include "qor/audio/audio_bag.h"
#include "qor/strings/string_table.h"
#include "qor/tables/game_data.h"
#include "qor/tables/modifier_db.h"
#include "qor/tables/monster_db.h"
#include "qor/tables/sound_set_db.h"
#include "qor/things/thing_db.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace videotools::content {

// The kinds of game file: they key the status entries and name the tables
// of the record views.
enum class TableType : std::uint32_t {
    Things = 0,
    Modifiers = 1,
    GameData = 2,
    Monsters = 3,
    SoundSets = 4,
    Strings = 5,
    Images = 6,
    Audio = 7,
    Dialog = 8,
    Windows = 9,
    Maps = 10,
    Rules = 11,
    Characters = 12,
    Mods = 13,
    Texts = 14,
    Fonts = 15,
    Palettes = 16,
};

inline constexpr std::uint32_t kTableTypeCount = 17;

// The display name of a kind, and the file name or pattern shown for it (a
// label, not a search rule); "?" for a value outside the enumeration.
std::string_view tableTypeName(TableType kind);
std::string_view tableFilePattern(TableType kind);

struct RecordRef;

struct GameFileDirs {
    std::filesystem::path gameDir;
    // Empty: the game folder's Save folder.
    std::filesystem::path charactersDir;
    // Its subfolders are the mods; used as given.
    std::filesystem::path modsDir;
};

// What came of one table file.
struct FileStatus {
    TableType kind = TableType::Things;
    // Resolved ignoring letter case under the game folder, whether or not
    // anything is there.
    std::filesystem::path path;
    bool loaded = false;
    // Set by those who choose to overlook the entry; load leaves it false.
    bool ignored = false;
    // Empty when loaded; "not found", or the reader's text.
    std::string error;
};

// The files of a game folder. A default-constructed one is empty: no
// tables, no files (what the tool holds before a folder is opened).
struct GameFiles {
    GameFileDirs dirs;
    // One entry per table file, in load order: Things, Modifiers, GameData,
    // Monsters, SoundSets, Strings, Audio.
    std::vector<FileStatus> status;
    std::optional<qor::things::ThingDb> things;
    std::optional<qor::things::ModifierDb> modifiers;
    std::optional<qor::things::GameData> gameData;
    std::optional<qor::things::MonsterDb> soloMonsters;
    std::optional<qor::things::MonsterDb> arenaMonsters;
    std::optional<qor::things::SoundSetDb> soundSets;
    std::optional<qor::strings::StringTable> strings;
    // Null when not loaded; keeps Audio.bag open for reading samples.
    std::shared_ptr<qor::audio::AudioBag> audio;
    std::vector<std::filesystem::path> dialogFiles;
    std::vector<std::filesystem::path> windowFiles;
    std::vector<std::filesystem::path> maps;
    // The game folder's rules files, then each map folder's.
    std::vector<std::filesystem::path> ruleFiles;
    std::vector<std::filesystem::path> characterFiles;
    std::vector<std::filesystem::path> mods;
    std::vector<std::filesystem::path> textFiles;
    std::vector<std::filesystem::path> fontFiles;
    std::vector<std::filesystem::path> paletteFiles;

    // Installs the stock keys found in the folder's executable (none found:
    // every enciphered table reports the missing key table), then reads each
    // table file and lists the loose files. Throws nothing because of a game
    // file.
    static GameFiles load(const GameFileDirs& dirs);

    // The first status entry of that kind, or null.
    const FileStatus* findStatus(TableType kind) const;

    // The path of a game file record: entry `id` of the file list of kind
    // Dialog to Palettes; nothing for another kind, a negative id or one
    // past the list's end. A record reference gives its table and id.
    std::optional<std::filesystem::path> pathOf(TableType kind, std::int64_t id) const;
    std::optional<std::filesystem::path> pathOf(const RecordRef& ref) const;
};

// The regular files directly in `folder` (links followed) whose extension,
// lowered, equals `extension` (with its dot, lower case); sorted by file name
// ignoring ASCII case. A missing or unreadable folder gives what could be
// read, possibly nothing.
std::vector<std::filesystem::path> listFiles(const std::filesystem::path& folder, std::string_view extension);

// The folders directly in `folder`, sorted the same way.
std::vector<std::filesystem::path> listFolders(const std::filesystem::path& folder);

} // namespace videotools::content

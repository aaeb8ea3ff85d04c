#include "qorcontent/gamefiles/game_files.h"

#include "qor/core/ascii_case.h"
#include "qorcontent/gamefiles/record_index.h"

#include "qor/core/files.h"
#include "qor/crypto/key_table.h"
#include "qor/crypto/key_table_locator.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace videotools::content {

namespace fs = std::filesystem;

namespace {

// Whether the file system reports anything at the path (a file, a folder, a
// dangling link: its type does not matter).
bool somethingAt(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// Sorted by file name ignoring ASCII case.
void sortByName(std::vector<fs::path>& paths) {
    std::sort(paths.begin(), paths.end(), [](const fs::path& a, const fs::path& b) {
        return qor::lessIgnoringCase(a.filename().string(), b.filename().string());
    });
}

// The entries directly in `folder` that `keep` accepts, sorted by name. The
// walk stops quietly at the first error.
std::vector<fs::path> listEntries(const fs::path& folder, const std::function<bool(const fs::directory_entry&)>& keep) {
    std::vector<fs::path> out;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        return out;
    for (const fs::directory_iterator end; !error && it != end; it.increment(error))
        if (keep(*it))
            out.push_back(it->path());
    sortByName(out);
    return out;
}

// One table file: resolved under the game folder, read when something is
// there, its outcome appended to `status`.
void loadTable(GameFiles& files, TableType kind, std::string_view name,
               const std::function<void(const fs::path&)>& read) {
    FileStatus entry;
    entry.kind = kind;
    entry.path = qor::resolveIgnoringCaseUnder(files.dirs.gameDir, fs::path(name));
    if (!somethingAt(entry.path)) {
        entry.error = "not found";
    } else {
        try {
            read(entry.path);
            entry.loaded = true;
        } catch (const std::exception& e) {
            entry.error = e.what();
        }
    }
    files.status.push_back(std::move(entry));
}

void appendAll(std::vector<fs::path>& to, std::vector<fs::path> from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

} // namespace

std::string_view tableTypeName(TableType kind) {
    switch (kind) {
        case TableType::Things:
            return "Things";
        case TableType::Modifiers:
            return "Weapons & armour";
        case TableType::GameData:
            return "Tuning";
        case TableType::Monsters:
            return "Monsters";
        case TableType::SoundSets:
            return "Sound sets";
        case TableType::Strings:
            return "Strings";
        case TableType::Images:
            return "Images / HD";
        case TableType::Audio:
            return "Audio";
        case TableType::Dialog:
            return "Dialog";
        case TableType::Windows:
            return "Windows (.wnd)";
        case TableType::Maps:
            return "Maps";
        case TableType::Rules:
            return "Rules (.rul)";
        case TableType::Characters:
            return "Characters";
        case TableType::Mods:
            return "Mods";
        case TableType::Texts:
            return "Map cycle / MOTD";
        case TableType::Fonts:
            return "Fonts";
        case TableType::Palettes:
            return "Palette";
    }
    return "?";
}

std::string_view tableFilePattern(TableType kind) {
    switch (kind) {
        case TableType::Things:
            return "thing.bin";
        case TableType::Modifiers:
            return "modifier.bin";
        case TableType::GameData:
            return "gamedata.bin";
        case TableType::Monsters:
            return "monster.bin";
        case TableType::SoundSets:
            return "soundset.bin";
        case TableType::Strings:
            return "qor.csf";
        case TableType::Images:
            return "video.bag";
        case TableType::Audio:
            return "Audio.bag";
        case TableType::Dialog:
            return "Dialog";
        case TableType::Windows:
            return "window";
        case TableType::Maps:
            return "maps";
        case TableType::Rules:
            return "*.rul";
        case TableType::Characters:
            return "Save";
        case TableType::Mods:
            return "mods";
        case TableType::Texts:
            return "mapcycle.txt, motd.txt";
        case TableType::Fonts:
            return "*.fnt";
        case TableType::Palettes:
            return "default.pal";
    }
    return "?";
}

std::vector<fs::path> listFiles(const fs::path& folder, std::string_view extension) {
    return listEntries(folder, [extension](const fs::directory_entry& entry) {
        std::error_code error;
        return entry.is_regular_file(error) && qor::lowerAscii(entry.path().extension().string()) == extension;
    });
}

std::vector<fs::path> listFolders(const fs::path& folder) {
    return listEntries(folder, [](const fs::directory_entry& entry) {
        std::error_code error;
        return entry.is_directory(error);
    });
}

GameFiles GameFiles::load(const GameFileDirs& dirs) {
    GameFiles files;
    files.dirs = dirs;
    const fs::path& game = dirs.gameDir;

    // The tables are enciphered with keys that only the folder's own
    // executable holds. Without them a table left from another folder must
    // not decipher this one's files: each reader then reports the missing
    // key table instead.
    if (!qor::loadStockKeyTable(game, {}).installed)
        qor::clearKeyTable();

    loadTable(files, TableType::Things, "thing.bin",
              [&](const fs::path& path) { files.things = qor::things::loadThingDb(path); });
    loadTable(files, TableType::Modifiers, "modifier.bin",
              [&](const fs::path& path) { files.modifiers = qor::things::loadModifierDb(path); });
    loadTable(files, TableType::GameData, "gamedata.bin",
              [&](const fs::path& path) { files.gameData = qor::things::loadGameData(path); });
    loadTable(files, TableType::Monsters, "monster.bin", [&](const fs::path& path) {
        files.soloMonsters = qor::things::loadMonsterDb(path, true);
        files.arenaMonsters = qor::things::loadMonsterDb(path, false);
    });
    loadTable(files, TableType::SoundSets, "soundset.bin",
              [&](const fs::path& path) { files.soundSets = qor::things::loadSoundSetDb(path); });
    loadTable(files, TableType::Strings, "qor.csf",
              [&](const fs::path& path) { files.strings = qor::strings::StringTable::load(path); });
    // The bag finds its index and its folder of loose sounds itself.
    loadTable(files, TableType::Audio, "Audio.bag", [&](const fs::path& path) {
        files.audio = std::make_shared<qor::audio::AudioBag>(qor::audio::openAudioBag(game));
        // A bag cut short still opens (its index is whole), but the sounds
        // past its end don't play: broken all the same.
        std::error_code error;
        const std::uintmax_t size = fs::file_size(path, error);
        if (error)
            return;
        for (const qor::audio::AudioBag::Entry& entry : files.audio->entries)
            if (std::uintmax_t{entry.offset} + entry.length > size)
                throw std::runtime_error(fmt::format("cut short: Audio.idx has {} reach byte {}, the file ends at {}",
                                                     entry.name, std::uintmax_t{entry.offset} + entry.length, size));
    });

    files.dialogFiles = listFiles(qor::resolveIgnoringCaseUnder(game, "Dialog"), ".wav");
    files.windowFiles = listFiles(qor::resolveIgnoringCaseUnder(game, "window"), ".wnd");
    files.ruleFiles = listFiles(game, ".rul");
    files.fontFiles = listFiles(game, ".fnt");
    files.paletteFiles = listFiles(game, ".pal");
    for (const char* name : {"mapcycle.txt", "motd.txt"}) {
        fs::path path = qor::resolveIgnoringCaseUnder(game, name);
        if (somethingAt(path))
            files.textFiles.push_back(std::move(path));
    }

    // A map folder holds its map under its own name, plain or compressed.
    for (const fs::path& folder : listFolders(qor::resolveIgnoringCaseUnder(game, "maps"))) {
        const std::string name = folder.filename().string();
        fs::path map = qor::resolveIgnoringCaseUnder(folder, name + ".map");
        if (!somethingAt(map))
            map = qor::resolveIgnoringCaseUnder(folder, name + ".qxz");
        if (somethingAt(map))
            files.maps.push_back(std::move(map));
        appendAll(files.ruleFiles, listFiles(folder, ".rul"));
    }

    const fs::path characters =
        dirs.charactersDir.empty() ? qor::resolveIgnoringCaseUnder(game, "Save") : dirs.charactersDir;
    files.characterFiles = listFiles(characters, ".plr");
    files.mods = listFolders(dirs.modsDir);
    return files;
}

std::optional<fs::path> GameFiles::pathOf(TableType kind, std::int64_t id) const {
    const std::vector<fs::path>* list = nullptr;
    switch (kind) {
        case TableType::Dialog:
            list = &dialogFiles;
            break;
        case TableType::Windows:
            list = &windowFiles;
            break;
        case TableType::Maps:
            list = &maps;
            break;
        case TableType::Rules:
            list = &ruleFiles;
            break;
        case TableType::Characters:
            list = &characterFiles;
            break;
        case TableType::Mods:
            list = &mods;
            break;
        case TableType::Texts:
            list = &textFiles;
            break;
        case TableType::Fonts:
            list = &fontFiles;
            break;
        case TableType::Palettes:
            list = &paletteFiles;
            break;
        default:
            return std::nullopt;
    }
    if (id < 0 || static_cast<std::uint64_t>(id) >= list->size())
        return std::nullopt;
    return (*list)[static_cast<std::size_t>(id)];
}

std::optional<fs::path> GameFiles::pathOf(const RecordRef& ref) const {
    return pathOf(ref.table, ref.id);
}

const FileStatus* GameFiles::findStatus(TableType kind) const {
    for (const FileStatus& entry : status)
        if (entry.kind == kind)
            return &entry;
    return nullptr;
}

} // namespace videotools::content

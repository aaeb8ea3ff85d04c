// Any bytes as a game folder: up to eight files, each named from a table
// file's name (in any letter case) or from the input's own bytes, holding
// the rest. GameFiles::load gives its seven entries whatever they hold, each
// member filled exactly when its entry says so, and a table of its files
// added to a record index and searched finds only what it holds.

#include "qorcontent/gamefiles/game_files.h"
#include "qorcontent/gamefiles/record_index.h"

#include "qor/core/files.h"
#include "testdata/fuzz_input.h"
#include "testdata/temp_folder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::array<const char*, 16> kNames = {"thing.bin",    "modifier.bin", "gamedata.bin", "monster.bin",
                                                "soundset.bin", "qor.csf",      "Audio.bag",    "Audio.idx",
                                                "GAME.EXE",     "maps/A/A.map", "maps/B/b.QXZ", "Dialog/x.wav",
                                                "a.rul",        "Save/c.plr",   "default.pal",  "motd.txt"};

// `name` with the letters that `caseBits` picks turned to capitals.
std::string withCase(std::string name, std::uint32_t caseBits) {
    for (std::size_t i = 0; i < name.size(); ++i)
        if ((caseBits >> (i % 32)) & 1)
            name[i] = static_cast<char>(name[i] >= 'a' && name[i] <= 'z' ? name[i] - 0x20 : name[i]);
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace videotools::content;
    qor::testdata::TempFolder game("qor-fuzz-game");
    qor::testdata::FuzzInput in{data, size};
    const std::size_t count = in.take<std::uint8_t>() % 9;
    for (std::size_t i = 0; i < count; ++i) {
        const auto pick = in.take<std::uint8_t>();
        const auto caseBits = in.take<std::uint32_t>();
        std::string name;
        if (pick < 0xC0) {
            name = withCase(kNames[pick % kNames.size()], caseBits);
        } else {
            // A name of the input's own bytes: kept when it is one plain name.
            const std::size_t n = std::min<std::size_t>(1 + pick % 16, in.size);
            name.assign(reinterpret_cast<const char*>(in.data), n);
            in.data += n;
            in.size -= n;
            if (!qor::isPlainFileName(name))
                continue;
        }
        const std::size_t length = std::min<std::size_t>(in.take<std::uint16_t>(), in.size);
        std::vector<std::uint8_t> bytes(in.data, in.data + length);
        in.data += length;
        in.size -= length;
        try {
            game.write(name, bytes);
        } catch (const std::exception&) {
            // A name that is already a folder (or under a file): skipped.
        }
    }

    const GameFiles files = GameFiles::load({game.path(), {}, game / "mods"});
    if (files.status.size() != 7)
        std::abort();
    const TableType order[] = {TableType::Things,    TableType::Modifiers, TableType::GameData, TableType::Monsters,
                               TableType::SoundSets, TableType::Strings,   TableType::Audio};
    for (std::size_t i = 0; i < 7; ++i) {
        const FileStatus& s = files.status[i];
        if (s.kind != order[i] || s.ignored || s.loaded == !s.error.empty())
            std::abort();
    }
    if (files.status[0].loaded != files.things.has_value() || files.status[1].loaded != files.modifiers.has_value() ||
        files.status[2].loaded != files.gameData.has_value() ||
        files.status[3].loaded != (files.soloMonsters && files.arenaMonsters) ||
        files.status[4].loaded != files.soundSets.has_value() || files.status[5].loaded != files.strings.has_value() ||
        files.status[6].loaded != (files.audio != nullptr))
        std::abort();

    RecordIndex index;
    RecordIndexBuilder builder{files, index};
    std::vector<fs::path> all = files.maps;
    all.insert(all.end(), files.ruleFiles.begin(), files.ruleFiles.end());
    all.insert(all.end(), files.paletteFiles.begin(), files.paletteFiles.end());
    builder.addFileTable(TableType::Maps, all);
    index.reindex();
    if (index.search("", 5000).size() != std::min<std::size_t>(all.size(), 5000) || index.search(".", 1).size() > 1)
        std::abort();
    for (const RecordRef& ref : index.search("a", 5000)) {
        const Record* record = index.record(ref);
        if (!record || record->key.find('a') == std::string::npos)
            std::abort();
    }
    return 0;
}

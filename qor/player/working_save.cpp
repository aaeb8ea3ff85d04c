#include "qor/player/working_save.h"

#include "qor/core/byte_writer.h"
#include "qor/core/files.h"
#include "qor/player/player_file.h"
#include "qor/player/save_folder_operations.h"
#include "qor/player/spell_sets.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <system_error>

namespace qor::player {

namespace fs = std::filesystem;

std::string saveFolderName(int slot) {
    if (slot == 0)
        return "AUTOSAVE";
    char text[16];
    std::snprintf(text, sizeof text, "SAVE%04d", slot);
    return text;
}

std::string_view firstMap(int characterClass) {
    switch (characterClass) {
        case 0:
            return "War01a";
        case 1:
            return "Wiz01a";
        case 2:
            return "Con01a";
        default:
            return {};
    }
}

bool soloCampaignInstalled(const fs::path& gameFolder) {
    const fs::path path = resolveIgnoringCase(gameFolder / "maps" / "con01a" / "con01a.map");
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    return !ec && fs::exists(status);
}

bool hasAutosave(const fs::path& saveRoot) {
    std::error_code ec;
    fs::create_directory(saveRoot / "Save", ec);
    return fs::exists(saveRoot / "Save" / "AUTOSAVE" / "Player.plr", ec) && !ec;
}

fs::path soloMapPath(const fs::path& saveRoot, const fs::path& gameFolder, std::string_view mapName) {
    const std::string name(plainMapName(mapName));
    if (name.empty())
        return {};
    if (auto working = workingMapPath(saveRoot, name + ".map"))
        return *working;
    return gameFolder / "maps" / name / (name + ".map");
}

std::uint32_t markCharacterKind(std::uint32_t kind, bool quest) {
    kind &= ~std::uint32_t{soloCharacter};
    return kind | (quest ? questCharacter : multiplayerCharacter);
}

FileInfo stampFileInfo(FileInfo info, std::string savePath, const SaveTime& date, std::uint8_t level,
                       std::string mapName, std::uint8_t chapter, std::uint32_t mode) {
    info.version = 12;
    if (mode & 0x2000) {
        info.characterKind &= ~std::uint32_t{soloCharacter};
        info.characterKind |= (mode & 0x1000) ? questCharacter : multiplayerCharacter;
    } else {
        info.characterKind = (info.characterKind & ~std::uint32_t{0xF}) | soloCharacter;
    }
    info.savePath = std::move(savePath);
    info.sex = 0;
    info.level = level;
    info.saveTime = date;
    info.mapName = std::move(mapName);
    info.chapter = chapter;
    return info;
}

void appendSection(ByteWriter& w, std::uint32_t id, const std::vector<std::uint8_t>& data) {
    w.putU32(id);
    w.bytes.resize((w.bytes.size() + 7) / 8 * 8, 0);
    const std::uint64_t length = data.size();
    w.putU32(static_cast<std::uint32_t>(length));
    w.putU32(static_cast<std::uint32_t>(length >> 32));
    w.putBytes(data.data(), data.size());
}

std::vector<std::uint8_t> encodeBasicCharacterFile(const Gui& gui, const FileInfo& info, const Music& music) {
    ByteWriter w;
    appendSection(w, guiSection, writeGuiSection(gui));
    appendSection(w, fileInfoSection, writeFileInfoSection(info));
    appendSection(w, musicSection, writeMusicSection(music));
    w.putU32(0);
    w.bytes.resize((w.bytes.size() + 7) / 8 * 8, 0);
    return std::move(w.bytes);
}

std::string storedSavePath(const fs::path& path) {
    std::string text = path.string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

fs::path prepareWorkingSave(const fs::path& saveRoot, const FileInfo& info, const Gui& gui, const Music& music,
                            const SaveTime& date, std::string_view mapName, const StockKeys& keys) {
    const fs::path save = saveRoot / "Save";
    const fs::path working = save / "WORKING";
    const fs::path file = working / "Player.plr";
    std::vector<std::uint8_t> bytes;
    try {
        const FileInfo header =
            stampFileInfo(info, storedSavePath(file), date, 1, std::string(mapName), info.chapter, 0);
        bytes = encodeBasicCharacterFile(gui, header, music);
        encipherPlayerBytes(bytes, keys);
    } catch (const std::exception&) {
        return {};
    }
    removeSaveFolder(saveRoot, "WORKING", false);
    std::error_code ec;
    fs::create_directory(save, ec);
    fs::create_directory(working, ec);
    try {
        writeFile(file, bytes.data(), bytes.size());
    } catch (const std::exception&) {
        return {};
    }
    return file;
}

fs::path prepareNewSoloCharacter(const fs::path& saveRoot, const FileInfo& info, const Music& music,
                                 const SaveTime& date, std::string_view mapName, const StockKeys& keys) {
    return prepareWorkingSave(saveRoot, info, makeGui(SpellSets{}, info.characterClass), music, date, mapName, keys);
}

} // namespace qor::player

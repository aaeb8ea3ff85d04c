#include "qor/player/save_list.h"

#include "qor/core/endian.h"
#include "qor/core/files.h"
#include "qor/crypto/cipher.h"
#include "qor/player/player_file.h"
#include "qor/player/working_save.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <iterator>
#include <optional>
#include <system_error>

namespace qor::player {

namespace fs = std::filesystem;

namespace {

FileInfo emptyInfo() {
    FileInfo info;
    info.version = 0;
    info.characterKind = 0;
    info.level = 0;
    return info;
}

// The whole file when it is a file no larger than a character file may be.
bool readSmallFile(const fs::path& file, std::vector<std::uint8_t>& bytes) {
    // Opened without waiting: a FIFO is no file.
    try {
        bytes = readFile(file, maxPlayerFileBytes);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

constexpr std::array<std::array<std::string_view, 3>, 11> placeKeys = {{
    {"ZubChat.c:Qor_Lobby_3", "NPC:Horvath", "Rovudude.wnd:VillageIx"},
    {"War02a.scr:Sign5", "Rovudude.wnd:Galava", "NPC:Aldwyn"},
    {"Rovudude.wnd:VillageIx", "ZubChat.c:Qor_Lobby_9", "Rovudude.wnd:Mines"},
    {"Rovudude.wnd:FieldValor", "Rovudude.wnd:FieldValor", "Rovudude.wnd:FieldValor"},
    {"Rovudude.wnd:HamletBrin", "Rovudude.wnd:HamletBrin", "Rovudude.wnd:HamletBrin"},
    {"NPC:Horrendous", "NPC:Horrendous", "NPC:Horrendous"},
    {"Rovudude.wnd:Galava", "Rovudude.wnd:Galava", "Rovudude.wnd:Galava"},
    {"Rovudude.wnd:TempleIx", "Rovudude.wnd:TempleIx", "Rovudude.wnd:TempleIx"},
    {"Rovudude.wnd:DismalSwamp", "Rovudude.wnd:DismalSwamp", "Rovudude.wnd:DismalSwamp"},
    {"Rovudude.wnd:LandDead", "Rovudude.wnd:LandDead", "Rovudude.wnd:LandDead"},
    {"ZubChat.c:Qor_Lobby_47", "NPC:Dodariz", "Rovudude.wnd:GrokkTorr"},
}};

} // namespace

int SaveEntry::kind() const {
    if (!valid)
        return 3;
    if (info.characterKind & markedSave)
        return 10;
    if (folder == "AUTOSAVE")
        return 13;
    return 14;
}

namespace {

// The header walk with a cipher made once for a whole list (its key schedule
// costs more than deciphering a character file); none when no key table is
// at hand, and every entry is then not valid.
void readHeaderWith(SaveEntry& entry, const fs::path& file, const Blowfish* cipher) {
    entry.folder.clear();
    entry.file = file;
    entry.valid = false;
    entry.hasFileInfo = false;
    entry.info = emptyInfo();

    std::vector<std::uint8_t> bytes;
    if (!readSmallFile(file, bytes))
        return;
    bytes.resize(bytes.size() / 8 * 8);
    if (!cipher)
        return;
    cipher->decipher(bytes.data(), bytes.size());
    const std::size_t size = bytes.size();
    std::size_t at = 0;
    while (size - at >= 4) {
        const std::uint32_t id = loadLe32(bytes.data() + at);
        if (id == 0)
            break;
        const std::size_t lengthAt = (at + 4 + 7) / 8 * 8;
        if (lengthAt > size || size - lengthAt < 8)
            break;
        const std::uint64_t length =
            loadLe32(bytes.data() + lengthAt) | std::uint64_t{loadLe32(bytes.data() + lengthAt + 4)} << 32;
        const std::size_t dataAt = lengthAt + 8;
        if (length > size - dataAt)
            break;
        if (id == fileInfoSection) {
            try {
                entry.info = readFileInfo(bytes.data() + dataAt, static_cast<std::size_t>(length));
            } catch (const std::exception&) {
                return;
            }
            if (entry.info.version > 12)
                return;
            entry.hasFileInfo = true;
        }
        at = dataAt + static_cast<std::size_t>(length);
    }
    entry.valid = true;
}

std::optional<Blowfish> playerCipher(const StockKeys& keys) {
    try {
        return gameFileCipher(kPlayerKey, keys);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

SaveEntry readSlot(const fs::path& saveRoot, int slot, const Blowfish* cipher) {
    SaveEntry entry;
    const std::string folder = saveFolderName(slot);
    readHeaderWith(entry, saveRoot / "Save" / folder / "Player.plr", cipher);
    entry.folder = folder;
    return entry;
}

} // namespace

void readSaveHeader(SaveEntry& entry, const fs::path& file, const StockKeys& keys) {
    const std::optional<Blowfish> cipher = playerCipher(keys);
    readHeaderWith(entry, file, cipher ? &*cipher : nullptr);
}

std::vector<SaveEntry> listSaves(const fs::path& saveRoot, const StockKeys& keys) {
    const std::optional<Blowfish> cipher = playerCipher(keys);
    std::vector<SaveEntry> saves;
    saves.reserve(saveSlotCount);
    for (int slot = 0; slot < saveSlotCount; ++slot)
        saves.push_back(readSlot(saveRoot, slot, cipher ? &*cipher : nullptr));
    return saves;
}

int newestSave(const std::vector<SaveEntry>& saves) {
    int best = -1;
    for (std::size_t i = 0; i < saves.size(); ++i) {
        if (!saves[i].valid)
            continue;
        if (best < 0 || isLater(saves[i].info.saveTime, saves[static_cast<std::size_t>(best)].info.saveTime))
            best = static_cast<int>(i);
    }
    return best;
}

std::string_view placeKey(unsigned chapter, int characterClass) {
    if (chapter < 1 || chapter > placeKeys.size())
        return "GuiInv.c:IdentifyUnknown";
    const std::size_t column = characterClass == 0 ? 0 : characterClass == 1 ? 1 : 2;
    return placeKeys[chapter - 1][column];
}

std::string_view className(int characterClass) {
    switch (characterClass) {
        case 0:
            return "Warrior";
        case 1:
            return "Wizard";
        case 2:
            return "Conjurer";
        default:
            return {};
    }
}

std::string formatSaveDate(const SaveTime& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%u/%u/%u, %u:%02u ", unsigned{t.month}, unsigned{t.day}, unsigned{t.year},
                  unsigned{t.hour}, unsigned{t.minute});
    return text;
}

SaveTime saveTimeNow() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(time_point_cast<std::chrono::seconds>(now));
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    SaveTime t;
    t.year = static_cast<std::uint16_t>(local.tm_year + 1900);
    t.month = static_cast<std::uint16_t>(local.tm_mon + 1);
    t.dayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
    t.day = static_cast<std::uint16_t>(local.tm_mday);
    t.hour = static_cast<std::uint16_t>(local.tm_hour);
    t.minute = static_cast<std::uint16_t>(local.tm_min);
    t.second = static_cast<std::uint16_t>(local.tm_sec);
    t.milliseconds = static_cast<std::uint16_t>(millis < 0 ? millis + 1000 : millis);
    return t;
}

void saveFolderOfPath(std::string_view savePath, std::string& folder) {
    const std::size_t slash = savePath.rfind('\\');
    if (slash == std::string_view::npos)
        return;
    const std::size_t from = slash > 8 ? slash - 8 : 0;
    std::string_view name = savePath.substr(from, slash - from);
    folder = std::string(name.substr(0, name.find('\0')));
}

int entryFolder(const SaveEntry& entry, std::string& folder) {
    if (!entry.valid) {
        folder.clear();
        return 1;
    }
    saveFolderOfPath(storedSavePath(entry.file), folder);
    return folder == "AUTOSAVE" ? 0 : 2;
}

} // namespace qor::player

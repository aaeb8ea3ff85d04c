#include "qor/player/character_list.h"

#include "qor/core/ascii_case.h"
#include "qor/player/save_list.h"
#include "qor/strings/text_conversion.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>

namespace qor::player {

namespace fs = std::filesystem;

namespace {

bool isUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra;
        std::uint32_t value;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            value = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            value = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            value = c & 0x07;
        } else {
            return false;
        }
        if (text.size() - i <= extra)
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            value = value << 6 | (next & 0x3F);
        }
        const std::uint32_t least = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
        if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// The sort key of a file name: its UTF-16 units, or its bytes as units when
// it is not UTF-8.
std::u16string sortKey(const std::string& name) {
    if (isUtf8(name))
        return strings::toUtf16(name);
    std::u16string key;
    for (char c : name)
        key.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return key;
}

bool hasPlayerExtension(const fs::path& path) {
    return equalsIgnoringCase(path.extension().string(), ".plr");
}

// The header of a file when it is valid and has a FileInfo.
bool readHeader(const fs::path& file, const StockKeys& keys, FileInfo& info) {
    SaveEntry entry;
    readSaveHeader(entry, file, keys);
    if (!entry.valid || !entry.hasFileInfo)
        return false;
    info = std::move(entry.info);
    return true;
}

} // namespace

std::vector<fs::path> listCharacterFiles(const fs::path& folder) {
    std::error_code ec;
    fs::create_directory(folder, ec);
    std::vector<std::pair<std::u16string, fs::path>> found;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        if (!hasPlayerExtension(path))
            continue;
        std::error_code typeError;
        // The entry's own type, else (a link, an unknown type) what it points to;
        // a dangling link is kept.
        fs::file_type type = it->symlink_status(typeError).type();
        if (type == fs::file_type::symlink || type == fs::file_type::unknown || typeError)
            type = fs::status(path, typeError).type();
        if (type == fs::file_type::directory)
            continue;
        found.emplace_back(sortKey(path.filename().string()), path);
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<fs::path> out;
    out.reserve(found.size());
    for (auto& [key, path] : found)
        out.push_back(std::move(path));
    return out;
}

int countCharacterFiles(const fs::path& folder, std::uint32_t mask, const StockKeys& keys) {
    int count = 0;
    for (const fs::path& file : listCharacterFiles(folder)) {
        FileInfo info;
        if (readHeader(file, keys, info) && (info.characterKind & mask) != 0)
            ++count;
    }
    return count;
}

int countQuestCharacters(const fs::path& folder, const StockKeys& keys) {
    return countCharacterFiles(folder, questCharacter, keys);
}

int countMultiplayerCharacters(const fs::path& folder, const StockKeys& keys) {
    return countCharacterFiles(folder, multiplayerCharacter, keys);
}

std::vector<CharacterEntry> listCharacters(const fs::path& folder, bool quest, const StockKeys& keys) {
    std::vector<CharacterEntry> out;
    for (const fs::path& file : listCharacterFiles(folder)) {
        CharacterEntry entry{file, {}};
        if (!readHeader(file, keys, entry.info))
            continue;
        if (((entry.info.characterKind & questCharacter) != 0) == quest)
            out.push_back(std::move(entry));
    }
    std::stable_sort(out.begin(), out.end(), [](const CharacterEntry& a, const CharacterEntry& b) {
        return isLater(a.info.saveTime, b.info.saveTime);
    });
    return out;
}

} // namespace qor::player

#include "qor/player/kept_character_files.h"

#include "qor/core/files.h"
#include "qor/player/player_file.h"
#include "qor/player/working_save.h"

#include <exception>
#include <system_error>
#include <vector>

namespace qor::player {

namespace fs = std::filesystem;

int writeCharacterFile(const fs::path& folder, const fs::path& file, const std::uint8_t* data, std::size_t size,
                       bool force, const StockKeys& keys) {
    if (size < 700 && !force)
        return characterTooShort;
    std::vector<std::uint8_t> bytes(data, data + size);
    bytes.resize((bytes.size() + 7) / 8 * 8, 0);
    try {
        parsePlayerFile(bytes.data(), bytes.size());
        encipherPlayerBytes(bytes, keys);
    } catch (const std::exception&) {
        return characterNotWritten;
    }
    std::error_code ec;
    fs::create_directory(folder, ec);
    try {
        writeFile(file, bytes.data(), bytes.size());
    } catch (const std::exception&) {
        return characterNotWritten;
    }
    return characterWritten;
}

bool appendClientSections(const fs::path& file, const Gui& gui, const FileInfo& info, const Music& music,
                          const StockKeys& keys) {
    try {
        std::vector<std::uint8_t> added = encodeBasicCharacterFile(gui, info, music);
        std::error_code ec;
        if (!fs::exists(file, ec) || ec)
            return false;
        std::vector<std::uint8_t> bytes = readPlayerFileBytes(file);
        if (bytes.size() % 8 != 0)
            return false;
        decipherPlayerBytes(bytes, keys);
        const PlayerFile host = parsePlayerFile(bytes.data(), bytes.size());
        for (std::uint32_t id : {guiSection, fileInfoSection, musicSection})
            if (host.find(id))
                return false;
        bytes.insert(bytes.end(), added.begin(), added.end());
        // The host's part must end where its last section does: zeros there
        // would read as an end and the sections after them as junk.
        parsePlayerFile(bytes.data(), bytes.size());
        encipherPlayerBytes(bytes, keys);
        writeFile(file, bytes.data(), bytes.size());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace qor::player

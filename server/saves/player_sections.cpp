#include "server/saves/player_sections.h"

#include "qor/player/game_data_section.h"
#include "qor/player/host_sections.h"

#include <exception>

namespace qor::server {

using qor::player::PlayerFile;
using qor::player::SectionSpan;
using qor::player::WalkEnd;

std::optional<PlayerFile> splitPlayerSections(const std::uint8_t* data, std::size_t size) {
    PlayerFile file;
    if (size < 4)
        return file;
    const WalkEnd how = qor::player::walkSections(data, size, [&](const SectionSpan& s) {
        file.sections.push_back({s.id, std::vector<std::uint8_t>(data + s.dataOffset, data + s.dataOffset + s.length)});
    });
    if (how == WalkEnd::cutShort)
        return std::nullopt;
    return file;
}

std::vector<std::uint8_t> encodePlayerSections(const PlayerFile& file) {
    std::vector<std::uint8_t> bytes = file.encode();
    std::size_t kept = 0;
    const WalkEnd how = qor::player::walkSections(bytes.data(), bytes.size(), [&](const SectionSpan& s) {
        if (qor::player::isHostSection(s.id))
            kept += s.dataOffset + s.length - s.offset;
    });
    if (how == WalkEnd::zeroId)
        kept += 4;
    if (kept < bytes.size())
        bytes.resize(kept);
    return bytes;
}

std::uint32_t readNextExtent(const std::uint8_t* data, std::size_t size, bool solo, const StockKeys& keys) {
    if (!solo || size == 0 || size % 8 != 0)
        return firstRunTimeExtent;
    try {
        std::vector<std::uint8_t> plain(data, data + size);
        qor::player::decipherPlayerBytes(plain, keys);
        const std::optional<PlayerFile> file = splitPlayerSections(plain.data(), plain.size());
        if (!file)
            return firstRunTimeExtent;
        const PlayerFile::Section* section = file->find(qor::player::gameDataSection);
        if (!section)
            return firstRunTimeExtent;
        const qor::player::GameData gameData = qor::player::readGameData(section->data.data(), section->data.size());
        if (gameData.version == 5 && gameData.nextExtent != 0)
            return gameData.nextExtent;
    } catch (const std::exception&) {
    }
    return firstRunTimeExtent;
}

} // namespace qor::server

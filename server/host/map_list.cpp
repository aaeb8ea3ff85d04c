// The maps a multiplayer game can be played on, and the modes of one map,
// both from each map file's MapInfo section, read once per host.

#include "server/host/game_host.h"

#include "server/world/map_names.h"

#include "qor/core/files.h"
#include "qor/map/map_file.h"
#include "qor/map/map_info.h"

#include <algorithm>
#include <exception>
#include <system_error>

namespace qor::server {

std::uint32_t modeFlagsFromMap(std::uint32_t gameTypes) {
    static constexpr std::pair<std::uint32_t, std::uint32_t> kBits[] = {
        {0x1, 0x200}, {0x2, 0x1000}, {0x4, 0x100}, {0x8, 0x20},
        {0x10, 0x10}, {0x20, 0x400}, {0x40, 0x40}, {0x80000000u, 0x80},
    };
    std::uint32_t modes = 0;
    for (const auto& [mapBit, hostBit] : kBits)
        if (gameTypes & mapBit)
            modes |= hostBit;
    return modes;
}

namespace {

// The MapInfo of a map file by name; none when the name is no plain name, the
// file is missing or unreadable, or it has no MapInfo. A damaged map is only
// an unlistable map.
std::optional<qor::map::MapInfo> readMapInfo(const std::filesystem::path& folder, const std::string& name,
                                             const qor::StockKeys& keys) {
    if (!isPlainMapName(name))
        return std::nullopt;
    try {
        const std::filesystem::path path = qor::resolveIgnoringCase(GameHost::mapFilePath(folder, name));
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec))
            return std::nullopt;
        const qor::map::MapFile map = qor::map::MapFile::load(path, keys);
        if (!map.section("MapInfo"))
            return std::nullopt;
        return map.mapInfo();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::filesystem::path GameHost::mapFilePath(const std::filesystem::path& folder, std::string_view name) {
    const std::string n(name);
    return folder / n / (n + ".map");
}

std::vector<GameHost::MapListEntry> GameHost::mapList() {
    const std::filesystem::path folder = mapsFolder();
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code kindError;
        if (!it->is_directory(kindError))
            continue;
        std::string name = it->path().filename().string();
        if (options.claimsMapName && options.claimsMapName(name))
            continue;
        names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());

    std::vector<MapListEntry> result;
    for (const std::string& name : names) {
        auto cached = mapListCache.find(name);
        if (cached == mapListCache.end()) {
            MapListEntry entry;
            entry.name = name;
            if (const auto info = readMapInfo(folder, name, options.keys); info && !(info->gameTypes & 0x201)) {
                entry.modes = modeFlagsFromMap(info->gameTypes);
                entry.minPlayers = info->minPlayers;
                entry.maxPlayers = info->maxPlayers;
            }
            cached = mapListCache.emplace(name, std::move(entry)).first;
        }
        if (cached->second.modes != 0)
            result.push_back(cached->second);
    }
    return result;
}

std::uint32_t GameHost::mapModes(const std::string& name) {
    if (const auto it = mapModesCache.find(name); it != mapModesCache.end())
        return it->second;
    const auto info = readMapInfo(mapsFolder(), name, options.keys);
    const std::uint32_t modes = info ? modeFlagsFromMap(info->gameTypes) : 0;
    mapModesCache.emplace(name, modes);
    return modes;
}

} // namespace qor::server

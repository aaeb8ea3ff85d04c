#include "qorcontent/checks/map_cycle_check.h"

#include "qorcontent/gamefiles/map_usage.h"

#include "qor/core/files.h"
#include "qor/core/format_error.h"
#include "server/host/game_host.h"
#include "server/host/map_cycle.h"
#include "server/world/map_names.h"

#include <fmt/format.h>

#include <array>
#include <exception>
#include <system_error>

namespace videotools::content {

namespace fs = std::filesystem;

namespace {

std::string loweredAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

int readModeFlags(const fs::path& path) {
    // A map folder may come from anywhere: a huge file is not read at all.
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size > kMaxScannedMapBytes)
        return 0;
    try {
        const qor::map::MapFile map = qor::map::MapFile::load(path);
        if (!map.section("MapInfo"))
            return 0;
        return static_cast<int>(qor::server::modeFlagsFromMap(mapInfoOf(map).gameTypes));
    } catch (const std::exception&) {
        return 0;
    }
}

// The walk over the lines: the reader's rules applied line by line, so that
// each dropped line can be named.
void addProblems(std::string_view text, const GameFiles& files, MapFlagsCache& cache, TextCheck& check) {
    using qor::server::kMapCycleSections;
    std::size_t section = 1; // "[DEATHMATCH]"
    std::array<std::size_t, kMapCycleSections.size()> accepted{};
    std::size_t number = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        if (const std::size_t cr = line.find('\r'); cr != std::string_view::npos)
            line = line.substr(0, cr);
        if (const int header = qor::server::cycleSectionIndex(line); header >= 0) {
            section = static_cast<std::size_t>(header);
            continue;
        }
        if (number == 1)
            continue; // the reader leaves the first line out
        const std::string_view name = line.substr(0, line.find('.'));
        if (name.empty())
            continue;
        if (accepted[section] >= qor::server::MapCycle::kMaxNames) {
            check.problems.push_back(
                fmt::format("line {}: {} is past the 25 maps a section holds: dropped", number, name));
            continue;
        }
        // The host names no map with a name that would leave its folder.
        const int flags = qor::server::isPlainMapName(name) ? mapModeFlags(files, name, cache) : 0;
        const auto bit = static_cast<int>(kMapCycleSections[section].modeBit);
        if (flags == 0)
            check.problems.push_back(
                fmt::format("line {}: there's no map {} (maps\\{}\\{}.map): dropped", number, name, name, name));
        else if (flags & bit)
            ++accepted[section];
        else
            check.problems.push_back(
                fmt::format("line {}: {} isn't a {} map: dropped", number, name, kMapCycleSections[section].header));
    }
    if (text.find('[') == std::string_view::npos && !text.empty())
        check.problems.emplace_back(
            "no section headers: every map is read as a deathmatch one (and the first line is left out)");
}

} // namespace

qor::map::MapInfo mapInfoOf(const qor::map::MapFile& map) {
    const qor::map::MapFile::Section* info = map.section("MapInfo");
    if (!info)
        throw qor::FormatError("map has no MapInfo section");
    return qor::map::readMapInfo(info->data);
}

int mapModeFlags(const GameFiles& files, std::string_view name, MapFlagsCache& cache) {
    std::string key = loweredAscii(name);
    if (const auto it = cache.find(key); it != cache.end())
        return it->second;
    int flags = 0;
    for (const fs::path& path : files.maps) {
        if (!qor::namesMatchIgnoringCase(path.stem().string(), name) ||
            !qor::namesMatchIgnoringCase(path.extension().string(), ".map"))
            continue;
        flags = readModeFlags(path);
        break;
    }
    cache.emplace(std::move(key), flags);
    return flags;
}

TextCheck checkMapCycle(std::string_view text, const GameFiles& files) {
    MapFlagsCache cache;
    return checkMapCycle(text, files, cache);
}

TextCheck checkMapCycle(std::string_view text, const GameFiles& files, MapFlagsCache& cache) {
    TextCheck check;
    // The host's own reader over the text, asking the same cache as the walk.
    qor::server::MapCycle cycle;
    qor::server::parseMapCycle(cycle, text, [&](const std::string& name) {
        return static_cast<std::uint32_t>(mapModeFlags(files, name, cache));
    });
    for (std::size_t i = 0; i < qor::server::kMapCycleSections.size(); ++i)
        check.facts.emplace_back(std::string(qor::server::kMapCycleSections[i].header),
                                 joinSome(cycle.sections[i], qor::server::MapCycle::kMaxNames));
    addProblems(text, files, cache, check);
    return check;
}

} // namespace videotools::content

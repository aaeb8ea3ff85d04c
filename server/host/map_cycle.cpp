// The cycle file and the cycle's pick of the next map.

#include "server/host/map_cycle.h"

#include "server/world/map_names.h"

#include "qor/core/files.h"

#include <vector>

namespace qor::server {

namespace {

std::size_t sectionOf(std::uint32_t modeFlags) {
    for (std::size_t i = 0; i < kMapCycleSections.size(); ++i)
        if (modeFlags & kMapCycleSections[i].modeBit)
            return i;
    return 0;
}

} // namespace

std::optional<std::string> MapCycle::take(std::uint32_t modeFlags) {
    const std::size_t s = sectionOf(modeFlags);
    const std::vector<std::string>& names = sections[s];
    if (names.empty())
        return std::nullopt;
    const auto n = static_cast<std::int32_t>(names.size());
    std::int32_t& c = cursors[s];
    if (c >= 0 && c < n) {
        const std::string name = names[static_cast<std::size_t>(c)];
        c = (c + 1) % n;
        return name;
    }
    // The list shrank since the cursor was set.
    c = 1 % n;
    return names[0];
}

std::optional<std::string> MapCycle::pickNext(std::uint32_t modeFlags, std::string_view currentMap) {
    std::optional<std::string> name = take(modeFlags);
    if (name && qor::namesMatchIgnoringCase(*name, currentMap))
        return take(modeFlags);
    return name;
}

int cycleSectionIndex(std::string_view line) {
    for (std::size_t i = 0; i < kMapCycleSections.size(); ++i)
        if (qor::namesMatchIgnoringCase(line, kMapCycleSections[i].header))
            return static_cast<int>(i);
    return -1;
}

void parseMapCycle(MapCycle& cycle, std::string_view text, const MapModesOf& modesOf) {
    for (auto& s : cycle.sections)
        s.clear();
    std::size_t section = 1; // "[DEATHMATCH]" unless the first line names one
    bool first = true;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (const std::size_t cr = line.find('\r'); cr != std::string_view::npos)
            line = line.substr(0, cr);
        const int header = cycleSectionIndex(line);
        if (header >= 0) {
            section = static_cast<std::size_t>(header);
            first = false;
            continue;
        }
        if (first) {
            first = false;
            continue;
        }
        const std::string name(line.substr(0, line.find('.')));
        // A name that would reach outside its map folder names no map.
        if (name.empty() || !isPlainMapName(name))
            continue;
        std::vector<std::string>& names = cycle.sections[section];
        if (names.size() < MapCycle::kMaxNames && (modesOf(name) & kMapCycleSections[section].modeBit))
            names.push_back(name);
    }
}

bool loadMapCycle(MapCycle& cycle, const std::filesystem::path& path, const MapModesOf& modesOf) {
    // Opened without waiting (a FIFO is refused) and within the bound.
    std::vector<std::uint8_t> bytes;
    try {
        bytes = qor::readFile(path, kMaxMapCycleBytes);
    } catch (const std::exception&) {
        for (auto& s : cycle.sections)
            s.clear();
        return false;
    }
    parseMapCycle(cycle, std::string(bytes.begin(), bytes.end()), modesOf);
    return true;
}

} // namespace qor::server

// Any bytes as a cycle file: the lists hold at most 25 plain map names each,
// every name offers its section's mode, and picking from them never fails.

#include "server/host/map_cycle.h"

#include "server/world/map_names.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

namespace {

using namespace qor::server;

// A map's modes made up from its name, so that every section gets some.
std::uint32_t modesOf(const std::string& name) {
    const std::size_t h = std::hash<std::string>{}(name);
    return static_cast<std::uint32_t>(h) & 0x17F0u;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MapCycle cycle;
    parseMapCycle(cycle, std::string_view(reinterpret_cast<const char*>(data), size), modesOf);
    for (std::size_t s = 0; s < cycle.sections.size(); ++s) {
        if (cycle.sections[s].size() > MapCycle::kMaxNames)
            std::abort();
        for (const std::string& name : cycle.sections[s])
            if (!isPlainMapName(name) || name.find('.') != std::string::npos ||
                !(modesOf(name) & kMapCycleSections[s].modeBit))
                std::abort();
    }
    // The cursors stay inside their lists whatever is asked.
    const std::uint32_t modes[] = {0x400, 0x100, 0x20, 0x10, 0x40, 0x1000, 0x80, 0, 0x17F0};
    for (int round = 0; round < 3; ++round)
        for (std::uint32_t m : modes) {
            const auto name = cycle.pickNext(m, size > 0 ? std::string(1, static_cast<char>(data[0])) : "");
            for (std::size_t s = 0; s < cycle.sections.size(); ++s) {
                const auto n = static_cast<std::int32_t>(cycle.sections[s].size());
                if (n > 0 && (cycle.cursors[s] < 0 || cycle.cursors[s] >= n))
                    std::abort();
            }
            (void)name;
        }
    // The same bytes again keep the cursors and rebuild the same lists.
    MapCycle again = cycle;
    parseMapCycle(again, std::string_view(reinterpret_cast<const char*>(data), size), modesOf);
    if (again.sections != cycle.sections || again.cursors != cycle.cursors)
        std::abort();
    return 0;
}

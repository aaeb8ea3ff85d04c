#include "qor/lobby/server_list.h"

#include "qor/lobby/game_info.h"

namespace qor::lobby {

std::vector<std::string> parseServerList(std::string_view text) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        const std::size_t last = line.find_last_not_of(" \t\r\n\v\f");
        line = last == std::string_view::npos ? std::string_view{} : line.substr(0, last + 1);
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos)
            continue;
        entries.emplace_back(line.substr(first));
    }
    return entries;
}

std::optional<ServerEntry> splitServerEntry(std::string_view entry) {
    const std::size_t colon = entry.rfind(':');
    if (colon == std::string_view::npos)
        return ServerEntry{std::string(entry), kDefaultGamePort};
    std::uint32_t port = 0;
    std::size_t digits = 0;
    for (std::size_t i = colon + 1; i < entry.size() && entry[i] >= '0' && entry[i] <= '9'; ++i) {
        port = port * 10 + static_cast<std::uint32_t>(entry[i] - '0');
        if (port > 65535)
            return std::nullopt;
        ++digits;
    }
    if (digits == 0 || port == 0)
        return std::nullopt;
    return ServerEntry{std::string(entry.substr(0, colon)), static_cast<std::uint16_t>(port)};
}

} // namespace qor::lobby

#include "bot/chat_lines.h"

#include "bot/random_draw.h"

#include <algorithm>
#include <span>

namespace qor::bot {

std::string pickLine(std::uint8_t kind, LineHistory& history, std::string_view name, std::mt19937& random) {
    std::span<const std::string_view> table = kind == 0   ? std::span<const std::string_view>(killLines)
                                              : kind == 1 ? std::span<const std::string_view>(deathLines)
                                                          : std::span<const std::string_view>(waitingLines);
    std::string_view taken;
    for (int attempt = 1; attempt <= 20; ++attempt) {
        taken = table[drawIndex(random, static_cast<std::uint32_t>(table.size()))];
        if (std::find(history.begin(), history.end(), taken) == history.end())
            break;
    }
    history.emplace_back(taken);
    if (history.size() > 20)
        history.pop_front();
    std::string out(taken);
    if (std::size_t at = out.find("{name}"); at != std::string::npos)
        out.replace(at, 6, name);
    return out;
}

} // namespace qor::bot

#include "qorsdl/src/hosting/bot_setup.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace qorsdl {

BotRange clampBotRange(int easiest, int hardest) {
    BotRange range;
    range.easiest = std::clamp(easiest, 0, 2);
    range.hardest = std::clamp(hardest, range.easiest, 2);
    return range;
}

int botCountSum(const std::array<int, 3>& counts) {
    int sum = 0;
    for (int c : counts)
        sum += std::max(c, 0);
    return sum;
}

std::vector<std::uint8_t> botClassList(const std::array<int, 3>& counts) {
    std::vector<std::uint8_t> classes;
    for (std::uint8_t c = 0; c < 3; ++c)
        classes.insert(classes.end(), static_cast<std::size_t>(std::max(counts[c], 0)), c);
    return classes;
}

void addBotStatuses(BotsPanelState& panel, const std::vector<BotStatusLine>& statuses) {
    for (const BotStatusLine& s : statuses) {
        if (s.state == "left" || s.state == "failed")
            continue;
        if (s.state == "dead" || s.state == "playing" || s.state == "watching")
            ++panel.botsInGame;
        panel.lines.push_back(s.name + "\t" + s.state + "  " + std::to_string(s.first) + "-" +
                              std::to_string(s.second));
    }
}

int maxBotsFor(std::optional<std::int32_t> playerLimit) {
    if (!playerLimit)
        return 14;
    return std::max(*playerLimit - 2, 0);
}

std::filesystem::path privateBotMapsFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qorsdl-botmaps-XXXXXX").string();
    // mkdtemp makes the folder with mode 0700 under a name no one can foresee.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    return pattern;
}

} // namespace qorsdl

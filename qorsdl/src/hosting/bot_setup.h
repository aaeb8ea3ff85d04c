#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The application's side of its own bots: how many of each class, how hard,
// and what the bots page shows of them.
namespace qorsdl {

struct BotRange {
    int easiest = 0;
    int hardest = 0;
};

// The easiest clamped to 0..2, the hardest to easiest..2.
BotRange clampBotRange(int easiest, int hardest);

// Bots wanted in all; a negative count counts as none.
int botCountSum(const std::array<int, 3>& counts);

// Warriors, then wizards, then conjurers (classes 0, 1, 2), as many as each
// count; a negative count adds none.
std::vector<std::uint8_t> botClassList(const std::array<int, 3>& counts);

// One bot as the bots page reads it.
struct BotStatusLine {
    std::string name;
    std::string state;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
};

struct BotsPanelState {
    std::array<int, 3> botCounts{};
    int easiestBot = 0;
    int hardestBot = 0;
    int botsInGame = 0;
    int maxBots = 14;
    std::vector<std::string> lines;
};

// The lines and the count in play: bots that left or failed are skipped;
// dead, playing and watching ones count.
void addBotStatuses(BotsPanelState& panel, const std::vector<BotStatusLine>& statuses);

// The bots' seats: the player limit less 2, at least 0; 14 without a host.
int maxBotsFor(std::optional<std::int32_t> playerLimit);

// A folder only this user may use, for maps the bots download: made fresh
// under the temporary folder. Throws std::system_error when it cannot be.
std::filesystem::path privateBotMapsFolder();

} // namespace qorsdl

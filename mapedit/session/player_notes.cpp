#include "mapedit/session/player_notes.h"

namespace qor::mapedit {

namespace {

constexpr std::uint8_t cantDie = 1, roundRunning = 4;

} // namespace

std::vector<std::string> betweenRoundsText(std::uint8_t helloFlags) {
    std::vector<std::string> lines{"This map is being edited while you play it."};
    if (helloFlags & roundRunning)
        lines.push_back("A play-test round is running, in the map's own mode.");
    else if (helloFlags & cantDie)
        lines.push_back("Sandbox: players can't die. The host's play-test rounds play it for real.");
    else
        lines.push_back("Players can die here: press Jump to come back.");
    return lines;
}

std::vector<std::string> PlayerNotes::take(const SessionClient& client) {
    std::vector<std::string> lines;
    if (!client.hello())
        return lines;
    if (!greeted_) {
        greeted_ = true;
        lines = betweenRoundsText(client.hello()->flags);
    }
    const auto& notices = client.notices();
    if (notices.size() > seen_) {
        for (std::size_t i = seen_; i < notices.size(); ++i)
            lines.push_back(notices[i]);
    } else if (!notices.empty() && notices.back() != lastSeen_) {
        // The kept notices are at their cap: the newest one at least.
        lines.push_back(notices.back());
    }
    skip(client);
    return lines;
}

void PlayerNotes::skip(const SessionClient& client) {
    const auto& notices = client.notices();
    seen_ = notices.size();
    lastSeen_ = notices.empty() ? std::string() : notices.back();
    if (client.hello())
        greeted_ = true;
}

} // namespace qor::mapedit

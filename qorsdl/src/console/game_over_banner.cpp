#include "qorsdl/src/console/game_over_banner.h"

#include "qorsdl/src/draw/font.h"

#include <cmath>

namespace qorsdl {

std::string withName(std::string text, const std::string& name) {
    auto at = text.find("%s");
    if (at == std::string::npos)
        at = text.find("%S");
    if (at != std::string::npos)
        text.replace(at, 2, name);
    return text;
}

std::optional<Banner> gameOverBanner(const GameOverFacts& f, const std::function<std::string(const std::string&)>& text,
                                     std::uint64_t now) {
    const auto t = [&](const char* name) { return text(name); };
    std::uint16_t localTeam = 0;
    bool female = false;
    if (auto me = f.players.find(f.localPlayer); me != f.players.end()) {
        localTeam = me->second.team;
        female = me->second.female;
    }
    std::string teamName;
    bool teamWon = false;
    if (f.winner != 0)
        if (auto team = f.teams.find(f.winner); team != f.teams.end()) {
            teamName = team->second;
            teamWon = true;
        }
    const bool highlander = (f.gameFlags & 0x400) != 0;
    const bool ours = teamWon && f.winner == localTeam;
    bool defeat = false;
    std::string words;
    switch (f.result) {
        case 'V':
            if (ours) {
                words = t("TeamWon");
            } else {
                words = withName(t("FB_Victory"), withName(t("Team"), teamName));
                defeat = true;
            }
            break;
        case 'W':
            if (teamWon) {
                words = withName(t("CTF_Victory"), teamName);
                defeat = !ours;
            } else {
                words = t("CTF_Tie");
            }
            break;
        case 'X': {
            const auto winner = f.players.find(f.winner);
            const std::string name = winner != f.players.end() ? winner->second.name : std::string();
            const bool me = f.winner == f.localPlayer;
            if (f.winner == 0) {
                words = highlander ? t("HL_Tie") : t("DM_Tie");
            } else if (highlander) {
                words = t("HL_Header") + withName(t("HL_Victory"), me ? t("HL_You") : name);
                defeat = !me;
            } else if (!me) {
                words = withName(t("DM_Loss"), name);
                defeat = true;
            } else {
                words = female ? t("DM_FemaleVictory") : t("DM_MaleVictory");
            }
            break;
        }
        case 'Y':
            if (!teamWon) {
                words = highlander ? t("HL_Tie") : t("DM_Tie");
            } else if (ours) {
                words = highlander ? t("HL_Header") + withName(t("HL_Victory"), t("HL_YourTeam")) : t("DM_TeamVictory");
            } else {
                const std::string team = withName(t("Team"), teamName);
                words = highlander ? t("HL_Header") + withName(t("HL_Victory"), team) : withName(t("DM_Loss"), team);
                defeat = true;
            }
            break;
        default:
            return std::nullopt;
    }
    if (f.timeLimit)
        words = t("TimeLimitReached") + words;
    return Banner{std::move(words), defeat, now};
}

std::vector<std::string> bannerLines(const std::string& text,
                                     const std::function<std::vector<std::string>(const std::string&)>& wrap) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find_first_of("\r\n", start);
        const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        auto wrapped = wrap(part);
        if (wrapped.empty())
            lines.emplace_back();
        for (auto& line : wrapped)
            lines.push_back(std::move(line));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

void drawGameOverBanner(SDL_Renderer* renderer, Font* font, std::optional<Banner>& banner, int width, int height,
                        float scale, std::uint64_t now, const std::function<void(bool, float, float)>& picture) {
    if (!banner || !font || !renderer)
        return;
    if (now - banner->start > kBannerMs) {
        banner.reset();
        return;
    }
    const float s = std::max(scale, 1.0f);
    const float x0 = std::floor((static_cast<float>(width) / s - 310) / 2);
    const float y0 = std::floor((static_cast<float>(height) / s - 200) / 2);
    if (picture)
        picture(banner->defeat, x0, y0);
    const int size = font->sizeForHeight(6, 10, s);
    const auto lines =
        bannerLines(banner->text, [&](const std::string& part) { return font->wrap(part, size, 220 * s); });
    const float h = font->lineHeight(size);
    float y = (49 * s - static_cast<float>(lines.size()) * h) / 2 + (y0 + 143) * s;
    for (const auto& line : lines) {
        const float x = (x0 + 45) * s + (220 * s - font->measure(line, size)) / 2;
        font->draw(line, size, 0xFFFFFFFF, x, y);
        y += h;
    }
}

} // namespace qorsdl

#include "qorsdl/src/console/kill_feed.h"

#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/sprite.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {

bool killTooOld(const KillEntry& kill, std::int32_t now) {
    const auto age = static_cast<std::int64_t>(now) - kill.frame;
    return age > kKillFeedFrames;
}

void addKill(std::deque<KillEntry>& kills, const KillEntry& kill) {
    kills.push_back(kill);
    while (kills.size() > kMaxKills)
        kills.pop_front();
}

void pruneKills(std::deque<KillEntry>& kills, std::int32_t now) {
    while (!kills.empty() && killTooOld(kills.front(), now))
        kills.pop_front();
}

int killFeedRows(int outputHeight, float scale) {
    const float s = std::max(scale, 1.0f);
    return static_cast<int>(std::floor(static_cast<float>(outputHeight) / s * 0.25f / 36));
}

KillRowTexts killRowTexts(const std::string& killer, const std::string& assistant, const std::string& victim) {
    KillRowTexts row{killer, assistant, victim};
    if (!killer.empty() && !assistant.empty())
        row.assistant = "+" + assistant;
    return row;
}

std::string damageIconSpell(std::uint16_t damageClass) {
    switch (damageClass) {
        case 1:
        case 12:
            return "SPELL_BURN";
        case 2:
            return "ability";
        case 4:
            return "SPELL_VAMPIRISM";
        case 5:
            return "SPELL_POISON";
        case 9:
        case 17:
            return "SPELL_CHAIN_LIGHTNING";
        case 15:
            return "SPELL_MANA_BOMB";
        case 16:
            return "SPELL_DEATH_RAY";
        default:
            return {};
    }
}

int killFeedTextSize(float scale) {
    return static_cast<int>(std::lround(15 * std::max(scale, 1.0f)));
}

KillRowPlace killRowPlace(float killerW, float assistantW, float victimW, float iconW, float iconH, float lineHeight,
                          int width, float scale, float top, int row) {
    const float s = std::max(scale, 1.0f);
    const float rowHeight = 36 * s;
    const float content = killerW + assistantW + 10 * s + iconW + victimW;
    KillRowPlace p;
    const float x = (static_cast<float>(width) - content) / 2;
    const float y = top + static_cast<float>(row) * rowHeight;
    p.band = {x - 5 * s, y, content + 10 * s, rowHeight};
    p.textY = y + (rowHeight - lineHeight) / 2;
    p.killerX = x;
    p.assistantX = x + killerW;
    p.iconX = x + killerW + assistantW + 5 * s;
    p.iconY = y + (rowHeight - iconH) / 2;
    p.victimX = x + killerW + assistantW + 10 * s + iconW;
    return p;
}

void drawKillFeed(SDL_Renderer* renderer, Font* font, std::deque<KillEntry>& kills, std::int32_t now, bool shown,
                  int width, int height, float scale, const KillFeedView& view) {
    pruneKills(kills, now);
    if (!shown || !font || !renderer || kills.empty())
        return;
    const float s = std::max(scale, 1.0f);
    const int size = killFeedTextSize(s);
    const int rows = killFeedRows(height, s);
    const float lineHeight = font->lineHeight(size);
    auto nameOf = [&](std::uint16_t id) { return id != 0 && view.name ? view.name(id) : std::string(); };
    auto colourOf = [&](std::uint16_t id) {
        return id == view.localPlayer ? 0xFF00FF00u : 0xFFD4D4D4u; // green for the local player, else light grey
    };
    int row = 0;
    for (const KillEntry& kill : kills) {
        if (row >= rows)
            break;
        if (killTooOld(kill, now))
            continue;
        // Names come from peers: they are drawn as text, never formatted.
        const KillRowTexts texts = killRowTexts(nameOf(kill.killer), nameOf(kill.assistant), nameOf(kill.victim));
        Sprite* icon = view.icon ? view.icon(kill) : nullptr;
        const float iconW = icon ? icon->width * s : 0;
        const float iconH = icon ? icon->height * s : 0;
        const KillRowPlace at =
            killRowPlace(font->measure(texts.killer, size), font->measure(texts.assistant, size),
                         font->measure(texts.victim, size), iconW, iconH, lineHeight, width, s, view.top, row);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 128);
        SDL_RenderFillRect(renderer, &at.band);
        auto text = [&](const std::string& t, std::uint16_t id, float x) {
            if (!t.empty())
                font->draw(t, size, colourOf(id), x, at.textY);
        };
        text(texts.killer, kill.killer, at.killerX);
        text(texts.assistant, kill.assistant, at.assistantX);
        if (icon) {
            const SDL_FRect box{at.iconX, at.iconY, iconW, iconH};
            drawSprite(renderer, icon, nullptr, &box);
        }
        text(texts.victim, kill.victim, at.victimX);
        ++row;
    }
}

} // namespace qorsdl

#include "qorsdl/src/mode_screens/delve_run_panel.h"

#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/mode_screens/delve_run_map.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>

namespace qorsdl {
namespace delveui {

namespace dm = qor::server::delvemap;

std::optional<BonusLine> bonusLine(const dm::Objective& bonus, std::uint64_t stampMs, std::uint64_t nowMs) {
    if (bonus.kind == 0)
        return std::nullopt;
    BonusLine line;
    const std::string_view prefix = bonus.state == 1 ? "Bonus done: " : bonus.state == 2 ? "Bonus lost: " : "Bonus: ";
    line.text = std::string(prefix) + bonus.text;
    line.colour = bonus.state == 1 ? kGold : bonus.state == 2 ? kGrey : kLight;
    if (bonus.state != 0)
        return line;
    if (bonus.secondsLeft >= 0) {
        // Signed all the way: a clock behind the stamp counts as no time gone.
        const std::int64_t elapsed = nowMs > stampMs ? static_cast<std::int64_t>((nowMs - stampMs) / 1000) : 0;
        const std::int64_t remaining = std::max<std::int64_t>(0, bonus.secondsLeft - elapsed);
        line.text += fmt::format(" {}:{:02}", remaining / 60, remaining % 60);
    } else if (bonus.total >= 2) {
        line.text += fmt::format(" {}/{}", bonus.done, bonus.total);
    }
    return line;
}

std::string_view className(std::uint8_t playerClass) {
    const std::uint8_t c = playerClass & 0x7F;
    if ((c & 0x7C) != 0 || (c & 3) == 3)
        return "MultiClass";
    return c == 0 ? "warrior" : c == 1 ? "wizard" : "conjurer";
}

std::string recordHeadline(std::size_t index, const dm::RecordRow& row) {
    return fmt::format("{}.  depth {}  (act {})", index + 1, row.depth, row.act);
}

std::string partyText(const dm::RecordRow& row) {
    std::string text;
    for (const dm::RecordRow::Member& m : row.party) {
        if (!text.empty())
            text += ", ";
        text += fmt::format("{} ({})", m.name, className(m.playerClass));
    }
    return text;
}

SDL_FRect recordsRect(int w, int h, float s, float lh, std::size_t records) {
    const float rows = static_cast<float>(std::min<std::size_t>(records, 10));
    const float width = std::min(620 * s, 0.9f * static_cast<float>(w));
    const float height = 2 * 14 * s + lh * (1.1f * rows + 3.6f);
    const float x = std::floor((static_cast<float>(w) - width) / 2);
    const float y = std::floor(std::max((static_cast<float>(h) - height) / 2 - 40 * s, 8 * s));
    return {x, y, width, height};
}

} // namespace delveui

using namespace delveui;

void DelveMapPanel::lookAtBonus(std::uint32_t generation, std::uint64_t nowMs) {
    if (generation == seenBonusGeneration)
        return;
    seenBonusGeneration = generation;
    bonusStamp = nowMs;
}

void DelveMapPanel::lookAtEngaged(bool engaged) {
    if (engaged != seenEngaged) {
        open = false;
        seenEngaged = engaged;
    }
    if (!engaged && !hasRecords())
        open = false;
}

void DelveMapPanel::draw(SDL_Renderer* renderer, const dm::RunMap* map, int w, int h, float s, float mouseX,
                         float mouseY, std::uint64_t nowMs) {
    if (!font)
        return;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    if (!map) {
        if (!hasRecords())
            return;
        drawToggle(renderer, "TOP", w, h, s, mouseX, mouseY);
        if (open)
            drawRecords(renderer, w, h, s);
        return;
    }
    drawToggle(renderer, "MAP", w, h, s, mouseX, mouseY);
    drawBonus(w, h, s, nowMs);
    if (open) {
        RunMapDraw with;
        with.font = font;
        with.imageByName = imageByName;
        if (hasRecords())
            with.bestDepth = records->front().depth;
        drawRunMap(renderer, with, *map, w, h, s, mouseX, mouseY);
    }
}

void DelveMapPanel::drawToggle(SDL_Renderer* renderer, std::string_view label, int w, int h, float s, float mouseX,
                               float mouseY) {
    const SDL_FRect r = toggleRect(w, h, s);
    fillRect(renderer, r.x, r.y, r.w, r.h, {20, 18, 14, 210});
    const bool lit = inside(r, mouseX, mouseY) || open;
    outlineRect(renderer, r.x, r.y, r.w, r.h, lit ? kGold : Rgba{150, 120, 60, 255});
    const int size = smallSize(font->sizeForHeight(8, 11, s));
    const float tw = font->measure(label, size);
    font->draw(label, size, packed(lit ? kGold : kLight), r.x + (r.w - tw) / 2,
               r.y + (r.h - font->lineHeight(size)) / 2);
}

void DelveMapPanel::drawBonus(int w, int h, float s, std::uint64_t nowMs) {
    if (!bonus)
        return;
    const std::optional<BonusLine> line = bonusLine(*bonus, bonusStamp, nowMs);
    if (!line)
        return;
    const int size = font->sizeForHeight(8, 11, s);
    const SDL_FRect r = toggleRect(w, h, s);
    const float x = r.x - 8 * s - font->measure(line->text, size);
    const float y = r.y + (r.h - font->lineHeight(size)) / 2;
    font->draw(line->text, size, packed({0, 0, 0, 200}), x + 1, y + 1);
    font->draw(line->text, size, packed(line->colour), x, y);
}

void DelveMapPanel::drawRecords(SDL_Renderer* renderer, int w, int h, float s) {
    const TextSizes t = textSizes(*font, s);
    const float lh = t.lineHeight;
    const SDL_FRect r = recordsRect(w, h, s, lh, records->size());
    fillRect(renderer, r.x, r.y, r.w, r.h, {14, 11, 7, 245});
    outlineRect(renderer, r.x, r.y, r.w, r.h, {110, 90, 50, 255});
    const std::string_view title = "The deepest delves";
    font->draw(title, t.normal, packed(kGold), r.x + (r.w - font->measure(title, t.normal)) / 2, r.y + 14 * s);
    const std::size_t rows = std::min<std::size_t>(records->size(), 10);
    const auto width = [&](std::string_view text) { return font->measure(text, t.normal); };
    for (std::size_t i = 0; i < rows; ++i) {
        const dm::RecordRow& row = (*records)[i];
        const float top = r.y + 14 * s + 1.6f * lh + static_cast<float>(i) * 1.1f * lh;
        const Rgba colour = i == 0 ? kGold : kLight;
        font->draw(recordHeadline(i, row), t.normal, packed(colour), r.x + 14 * s, top);
        const float dateWidth = width(row.date);
        font->draw(row.date, t.normal, packed(kGrey), r.x + r.w - 14 * s - dateWidth, top);
        const float partyLeft = r.x + 14 * s + 150 * s;
        const float limit = r.x + r.w - 14 * s - dateWidth - 10 * s - partyLeft;
        font->draw(cutToWidth(partyText(row), limit, width), t.normal, packed(colour), partyLeft, top);
    }
    if (!leaderboardSite.empty()) {
        const std::string footer = "Full leaderboard at " + leaderboardSite;
        font->draw(footer, t.normal, packed(kGrey), r.x + (r.w - width(footer)) / 2, r.y + r.h - 14 * s - lh);
    }
}

bool DelveMapPanel::handleEvent(const SDL_Event& event, const dm::RunMap* map, int w, int h, float s) {
    if (!font || (!map && !hasRecords()))
        return false;
    if (event.type == SDL_EVENT_KEY_DOWN) {
        if (event.key.key != SDLK_ESCAPE || !open)
            return false;
        open = false;
        return true;
    }
    if (event.type != SDL_EVENT_MOUSE_BUTTON_DOWN && event.type != SDL_EVENT_MOUSE_BUTTON_UP)
        return false;
    const float x = event.button.x, y = event.button.y;
    if (inside(toggleRect(w, h, s), x, y)) {
        if (event.type == SDL_EVENT_MOUSE_BUTTON_DOWN && event.button.button == SDL_BUTTON_LEFT)
            open = !open;
        return true;
    }
    if (!open)
        return false;
    const float lh = font->lineHeight(font->sizeForHeight(8, 11, s));
    const SDL_FRect panel = map ? runMapLayout(w, h, s, lh, map->fork.has_value(), map->acts.size()).panel()
                                : recordsRect(w, h, s, lh, records->size());
    return inside(panel, x, y);
}

} // namespace qorsdl

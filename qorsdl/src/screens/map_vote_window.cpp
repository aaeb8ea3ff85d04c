#include "qorsdl/src/screens/map_vote_window.h"

#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/utf8_text.h"
#include "qorsdl/src/map_picture/map_thumbnails.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace qorsdl {

namespace {

constexpr SDL_Color kBright{235, 235, 235, 255};
constexpr SDL_Color kDim{160, 160, 160, 255};
constexpr SDL_Color kGold{255, 200, 60, 255};
constexpr std::uint64_t kOutcomeShownMs = 5000;

// A vote the host opened to change the map at once by a majority, rather
// than one for the next map.
bool isMajority(const qor::client::MapVoteState& vote) {
    return vote.rule == 1;
}

std::uint32_t packed(SDL_Color c) {
    return static_cast<std::uint32_t>(c.r) | static_cast<std::uint32_t>(c.g) << 8 |
           static_cast<std::uint32_t>(c.b) << 16 | static_cast<std::uint32_t>(c.a) << 24;
}

bool inside(const SDL_FRect& r, float x, float y) {
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

void fill(SDL_Renderer* renderer, SDL_Color c, const SDL_FRect& r) {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
    SDL_RenderFillRect(renderer, &r);
}

} // namespace

void drawOutline(SDL_Renderer* renderer, SDL_Color colour, const SDL_FRect& rect, float thickness) {
    const int times = std::max(static_cast<int>(std::lround(thickness)), 1);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, colour.a);
    SDL_FRect r = rect;
    for (int i = 0; i < times; ++i) {
        SDL_RenderRect(renderer, &r);
        r = {r.x - 1, r.y - 1, r.w + 2, r.h + 2};
    }
}

std::string shortenToFit(const std::string& text, const std::function<bool(const std::string&)>& fits) {
    const Utf8Text decoded(text);
    // offsets holds each character's start and the end.
    std::size_t characters = decoded.codePoints.size();
    std::string shown = text;
    while (characters >= 2 && !fits(shown)) {
        --characters;
        shown = text.substr(0, decoded.offsets[characters]);
    }
    return shown;
}

int MapVoteWindow::secondsLeft(std::uint32_t endTime, std::uint64_t now) {
    // Ticks compare by 32-bit subtraction, so the clock may wrap.
    const auto left = static_cast<std::int32_t>(endTime - static_cast<std::uint32_t>(now));
    if (left < 1)
        return 0;
    return static_cast<int>((static_cast<std::int64_t>(left) + 999) / 1000);
}

void MapVoteWindow::update(const qor::client::MapVoteState& vote, std::uint64_t now) {
    now_ = now;
    if (vote.open) {
        if (!opened_) {
            collapsed_ = false;
            opened_ = true;
        }
        serialSeen_ = vote.changes;
        visible_ = true;
        return;
    }
    opened_ = false;
    if (vote.changes != serialSeen_) {
        if (serialSeen_ != 0 && visible_)
            hideAt_ = now + kOutcomeShownMs;
        serialSeen_ = vote.changes;
    }
    if (now < hideAt_ && !vote.maps.empty())
        return;
    visible_ = false;
    if (hideAt_ != 0) {
        hideAt_ = 0;
        thumbnails_.clear();
    }
}

MapVoteWindow::Layout MapVoteWindow::layout(const qor::client::MapVoteState& vote, int width, int height,
                                            float u) const {
    Layout out;
    const int n = static_cast<int>(vote.maps.size());
    if (n == 0)
        return out;
    const bool majority = isMajority(vote);
    const int columns = majority ? n : n > 2 ? 2 : n;
    const int rows = (n + columns - 1) / columns;
    const float f = (majority ? 80.0f : 150.0f) * u;
    out.fontSize = font_.sizeForHeight(6, majority ? 9.0f : 11.0f, u);
    const float L = font_.lineHeight(out.fontSize);
    out.lineHeight = L;
    const float p = 12 * u, a = 2 * L + 6 * u;
    const float W = static_cast<float>(columns - 1) * 10 * u + static_cast<float>(columns) * f + 24 * u;
    const float x0 = std::floor((static_cast<float>(width) - W) / 2);
    float y0 = 0, H = 0;
    if (collapsed_) {
        y0 = std::floor(40 * u);
        H = 18 * u + 2 * L;
    } else {
        const float b = 2 * L + 4 * u + f;
        H = static_cast<float>(rows) * b + a + static_cast<float>(rows - 1) * 10 * u + 24 * u;
        y0 = majority ? std::floor(40 * u) : std::floor((static_cast<float>(height) - H) / 2);
        for (int i = 0; i < n; ++i)
            out.pictures.push_back({x0 + p + static_cast<float>(i % columns) * (f + 10 * u),
                                    y0 + p + a + static_cast<float>(i / columns) * (b + 10 * u), f, f});
    }
    out.window = {x0, y0, W, H};
    out.fold = {x0 + W - p - L, y0 + p, L, L};
    return out;
}

MapVoteWindow::EventResult MapVoteWindow::handleEvent(const SDL_Event& event, const qor::client::MapVoteState& vote,
                                                      int width, int height, float scale) {
    EventResult result;
    if (!visible_ || event.type != SDL_EVENT_MOUSE_BUTTON_DOWN || event.button.button != SDL_BUTTON_LEFT)
        return result;
    const Layout l = layout(vote, width, height, scale);
    const float x = event.button.x, y = event.button.y;
    if (l.window.w <= 0 || !inside(l.window, x, y))
        return result;
    result.taken = true;
    if (inside(l.fold, x, y)) {
        collapsed_ = !collapsed_;
        return result;
    }
    if (!vote.open)
        return result;
    for (std::size_t i = 0; i < l.pictures.size(); ++i)
        if (inside(l.pictures[i], x, y))
            result.choice = static_cast<int>(i);
    return result;
}

void MapVoteWindow::draw(SDL_Renderer* renderer, const qor::client::MapVoteState& vote, int width, int height, float u,
                         float mouseX, float mouseY) {
    if (!visible_ || !renderer)
        return;
    const Layout l = layout(vote, width, height, u);
    if (l.window.w <= 0)
        return;
    const int s = l.fontSize;
    const float L = l.lineHeight, p = 12 * u;
    const bool majority = isMajority(vote);
    const auto text = [&](const std::string& line, SDL_Color colour, float x, float y) {
        font_.draw(line, s, packed(colour), x, y);
    };

    fill(renderer, {0, 0, 0, 190}, l.window);
    drawOutline(renderer, {90, 90, 90, 255}, l.window, 1);

    const float titleX = l.window.x + p, titleY = l.window.y + p;
    if (vote.open) {
        text(majority ? "Map vote: a majority changes the map now" : "Vote for the next map", kBright, titleX, titleY);
        text(fmt::format("{} s left - click a map, or type its number in chat", secondsLeft(vote.endTime, now_)), kDim,
             titleX, titleY + L);
    } else {
        const bool known =
            vote.winnerKnown && vote.winner >= 0 && static_cast<std::size_t>(vote.winner) < vote.maps.size();
        text(known      ? "Next map: " + vote.maps[static_cast<std::size_t>(vote.winner)]
             : majority ? "The vote failed"
                        : "No votes: the map cycle goes on",
             kGold, titleX, titleY);
    }

    // The fold button, its arrow pointing the way it will move the window.
    const bool overFold = inside(l.fold, mouseX, mouseY);
    fill(renderer, {40, 40, 40, 220}, l.fold);
    drawOutline(renderer, overFold ? kBright : SDL_Color{110, 110, 110, 255}, l.fold, 1);
    {
        const SDL_FColor c = overFold ? SDL_FColor{1, 1, 1, 1} : SDL_FColor{0.85f, 0.75f, 0.45f, 1};
        const float cx = l.fold.x + l.fold.w / 2, half = 0.28f * l.fold.w;
        const float baseY = l.fold.y + l.fold.h * (collapsed_ ? 0.3f : 0.7f);
        const float pointY = l.fold.y + l.fold.h * (collapsed_ ? 0.7f : 0.3f);
        const std::array<SDL_Vertex, 3> triangle{SDL_Vertex{{cx - half, baseY}, c, {0, 0}},
                                                 SDL_Vertex{{cx + half, baseY}, c, {0, 0}},
                                                 SDL_Vertex{{cx, pointY}, c, {0, 0}}};
        SDL_RenderGeometry(renderer, nullptr, triangle.data(), 3, nullptr, 0);
    }

    for (std::size_t i = 0; i < l.pictures.size(); ++i) {
        const SDL_FRect& R = l.pictures[i];
        const std::string& name = vote.maps[i];
        fill(renderer, {16, 16, 16, 255}, R);
        const MapThumbnails::Picture* picture = thumbnails_.picture(renderer, name);
        if (picture->texture) {
            SDL_RenderTexture(renderer, picture->texture, nullptr, &R);
        } else {
            const std::string note = picture->done ? "not on this computer" : "drawing...";
            text(note, kDim, R.x + (R.w - font_.measure(note, s)) / 2, R.y + (R.h - L) / 2);
        }
        const int index = static_cast<int>(i);
        const bool mine = vote.myVoteKnown && vote.myVote == index;
        const bool winner = !vote.open && vote.winnerKnown && vote.winner == index;
        const bool hover = vote.open && inside(R, mouseX, mouseY);
        if (mine || winner)
            drawOutline(renderer, kGold, R, 1.5f * u);
        else if (hover)
            drawOutline(renderer, kBright, R, u);
        else
            drawOutline(renderer, {70, 70, 70, 255}, R, 1);

        const std::string number = std::to_string(i + 1);
        const SDL_FRect badge{R.x + 2, R.y + 2, 6 * u + font_.measure(number, s), L};
        fill(renderer, {0, 0, 0, 170}, badge);
        text(number, mine ? kGold : kBright, badge.x + 3 * u, badge.y);

        const std::string shown = shortenToFit(name, [&](const std::string& t) { return font_.measure(t, s) <= R.w; });
        text(shown, mine || winner ? kGold : kBright, R.x, R.y + R.w + 2 * u);
        const std::int32_t count = i < vote.counts.size() ? vote.counts[i] : 0;
        text(count == 1 ? "1 vote" : fmt::format("{} votes", count), kDim, R.x, R.y + R.w + 2 * u + L);
    }
}

} // namespace qorsdl

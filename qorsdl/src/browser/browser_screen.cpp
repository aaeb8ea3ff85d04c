#include "qorsdl/src/browser/browser_screen.h"

#include "qor/net/endpoint.h"
#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/pencil_icon.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace qorsdl {

namespace {

using qor::lobby::FoundGame;

constexpr std::uint32_t rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
    return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16 |
           static_cast<std::uint32_t>(a) << 24;
}

constexpr std::uint32_t kGold = rgba(240, 180, 42);
constexpr std::uint32_t kLightBlue = rgba(120, 210, 255);
constexpr std::uint32_t kGrey = rgba(150, 150, 150);
constexpr std::uint32_t kHeaderGreen = rgba(0, 200, 0);
constexpr std::uint32_t kUpdateNeeded = rgba(235, 160, 110);
constexpr std::uint16_t kOwnLevel = 7;

bool lessRow(const FoundGame& a, const FoundGame& b, bool lanFirst) {
    if (lanFirst) {
        const bool la = a.sources & qor::lobby::kFromLan, lb = b.sources & qor::lobby::kFromLan;
        if (la != lb)
            return la;
    }
    if (a.extension.has_value() != b.extension.has_value())
        return a.extension.has_value();
    if (a.ping.has_value() != b.ping.has_value())
        return a.ping.has_value();
    if (a.ping && b.ping && *a.ping != *b.ping)
        return *a.ping < *b.ping;
    return a.name < b.name; // bytes, a prefix first
}

void fillRect(SDL_Renderer* renderer, float x, float y, float w, float h, std::uint8_t r, std::uint8_t g,
              std::uint8_t b, std::uint8_t a = 255) {
    SDL_SetRenderDrawColor(renderer, r, g, b, a);
    const SDL_FRect rect{x, y, w, h};
    SDL_RenderFillRect(renderer, &rect);
}

void fillTriangles(SDL_Renderer* renderer, const std::vector<SDL_FPoint>& points, SDL_FColor colour) {
    std::vector<SDL_Vertex> v;
    v.reserve(points.size());
    for (const SDL_FPoint& p : points)
        v.push_back(SDL_Vertex{p, colour, {0, 0}});
    SDL_RenderGeometry(renderer, nullptr, v.data(), static_cast<int>(v.size()), nullptr, 0);
}

// The shackle's arch from the left through the top to the right, as a strip
// of triangles between two radii, with legs down to `legsTo`.
void drawShackle(SDL_Renderer* renderer, float cx, float cy, float outer, float inner, float legsTo,
                 SDL_FColor colour) {
    std::vector<SDL_FPoint> tris;
    auto ring = [&](float r, int j) {
        const float angle = static_cast<float>(M_PI) * (1.0f + j / 12.0f);
        return SDL_FPoint{cx + r * std::cos(angle), cy + r * std::sin(angle)};
    };
    for (int j = 0; j < 12; ++j) {
        const SDL_FPoint o0 = ring(outer, j), o1 = ring(outer, j + 1), i0 = ring(inner, j), i1 = ring(inner, j + 1);
        tris.insert(tris.end(), {o0, o1, i0, i0, o1, i1});
    }
    for (const int end : {0, 12}) {
        const SDL_FPoint o = ring(outer, end), i = ring(inner, end);
        const SDL_FPoint od{o.x, legsTo}, id{i.x, legsTo};
        tris.insert(tris.end(), {o, i, od, od, i, id});
    }
    fillTriangles(renderer, tris, colour);
}

void drawPadlock(SDL_Renderer* renderer, float cx, float cy, float k) {
    const float bt = cy - 0.06f * k, bb = cy + 0.46f * k, half = 0.36f * k;
    const float t = std::max(0.09f * k, 1.5f);
    const float ringY = cy - 0.2f * k;
    drawShackle(renderer, cx, ringY, 0.26f * k + 1, 0.26f * k - t - 1, bt, {0.04f, 0.04f, 0.05f, 1});
    drawShackle(renderer, cx, ringY, 0.26f * k, 0.26f * k - t, bt + 1, {0.8f, 0.8f, 0.84f, 1});
    fillRect(renderer, cx - half - 1, bt - 1, 0.72f * k + 2, bb - bt + 2, 10, 10, 12);
    fillRect(renderer, cx - half, bt, 0.72f * k, bb - bt, 240, 180, 42);
    const float kw = std::max(std::round(0.1f * k), 1.0f), kh = std::max(std::round(0.18f * k), 2.0f);
    fillRect(renderer, std::round(cx - kw / 2), std::round((bt + bb) / 2 - 0.09f * k), kw, kh, 40, 28, 8);
}

} // namespace

std::string ipText(std::uint32_t address) {
    return fmt::format("{}.{}.{}.{}", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF, address & 0xFF);
}

std::string addressText(const FoundGame& game) {
    return qor::net::endpointText(game.endpoint);
}

std::string cutToFit(std::string text, const std::function<bool(std::string_view)>& fits) {
    while (!text.empty() && !fits(text)) {
        std::size_t end = text.size() - 1;
        // Back over continuation bytes to the start of the last character.
        while (end > 0 && (static_cast<std::uint8_t>(text[end]) & 0xC0) == 0x80)
            --end;
        text.resize(end);
    }
    return text;
}

void orderRows(std::vector<FoundGame>& rows, bool lanFirst) {
    std::stable_sort(rows.begin(), rows.end(),
                     [lanFirst](const FoundGame& a, const FoundGame& b) { return lessRow(a, b, lanFirst); });
}

std::string rowNameText(const FoundGame& row) {
    std::string name = row.name.empty() ? ipText(row.endpoint.address) : row.name;
    if (row.access == 1)
        name += " (closed)";
    if (row.extension && (row.extension->hostFeatures & 0x20))
        name += " (QoR Core only)";
    return name;
}

std::string rowFromText(const FoundGame& row) {
    std::string from;
    if (row.extension)
        from += "QoR Core ";
    if (row.sources & qor::lobby::kFromLobby)
        from += "ZIRV ";
    if (row.sources & qor::lobby::kFromLan)
        from += "LAN ";
    if (row.sources & qor::lobby::kFromServerList)
        from += "list";
    return from;
}

BrowserScreen::BrowserScreen(Font& f, qor::lobby::GameFinder::Options options) : font(f), finder(std::move(options)) {}

void BrowserScreen::refresh(std::uint64_t now, const std::vector<qor::lobby::GameInfo>* lobbyGames) {
    finder.refresh(static_cast<std::uint32_t>(now), lobbyGames);
    rows.clear();
    selected = 0;
    firstVisible = 0;
}

void BrowserScreen::update(std::uint64_t now) {
    finder.poll(static_cast<std::uint32_t>(now));
    for (std::string& message : finder.takeMessages()) {
        const std::string line = "browser: " + message;
        if (log)
            log(line);
        else
            SDL_Log("%s", line.c_str());
        lines.push_back(std::move(message));
    }
    if (lines.size() > kShownLines)
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(kShownLines));
    syncRows();
}

bool BrowserScreen::lanFirst() const {
    return !finder.options().useLobby || !finder.lobbyEnabled();
}

void BrowserScreen::syncRows() {
    std::optional<qor::net::Endpoint> kept;
    if (selected >= 0 && selected < static_cast<int>(rows.size()))
        kept = rows[static_cast<std::size_t>(selected)].endpoint;
    rows = finder.games();
    orderRows(rows, lanFirst());
    if (kept && !rows.empty())
        for (std::size_t i = rows.size(); i-- > 0;)
            if (rows[i].endpoint == *kept) {
                selected = static_cast<int>(i);
                break;
            }
    selected = std::clamp(selected, 0, std::max(static_cast<int>(rows.size()) - 1, 0));
}

std::string BrowserScreen::statusText() const {
    if (!finder.busy())
        return fmt::format("{} game(s)", rows.size());
    const auto& o = finder.options();
    std::vector<std::string> sources;
    if (o.useLobby && finder.lobbyEnabled())
        sources.emplace_back("ZIRV");
    if (o.useLan)
        sources.emplace_back("the LAN");
    if (!o.servers.empty())
        sources.emplace_back("your server list");
    if (sources.empty())
        return "Searching...";
    std::string text = "Searching ";
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (i > 0)
            text += i + 1 == sources.size() ? " and " : ", ";
        text += sources[i];
    }
    return text + "...";
}

std::optional<std::string> BrowserScreen::selectedAddress() const {
    if (selected < 0 || selected >= static_cast<int>(rows.size()))
        return std::nullopt;
    return addressText(rows[static_cast<std::size_t>(selected)]);
}

const FoundGame* BrowserScreen::findByAddress(std::string_view address) const {
    for (const FoundGame& row : rows)
        if (addressText(row) == address)
            return &row;
    return nullptr;
}

bool BrowserScreen::stockAnswer(std::string_view address) const {
    return std::any_of(rows.begin(), rows.end(), [&](const FoundGame& row) {
        return row.answered && !row.extension && addressText(row) == address;
    });
}

void BrowserScreen::drawPanel(SDL_Renderer* renderer, int fontSize, float x, float y, float w, float h) {
    area = {x, y, w, h};
    const int s = std::max(fontSize, 8);
    const float r = std::round(font.lineHeight(s) * 1.2f);
    const float m = std::round(r * 0.4f);
    const float top = y + m + 1.3f * r;
    const int visible = std::max(static_cast<int>(std::trunc((y + h - 2.5f * r - top) / r)), 1);
    layout = {s, r, top, visible};

    SDL_BlendMode saved = SDL_BLENDMODE_NONE;
    SDL_GetRenderDrawBlendMode(renderer, &saved);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    fillRect(renderer, x, y, w, h, 0, 0, 0, 170);
    drawTable(renderer, s, x + m, w - 2 * m);
    if (rows.empty() && !finder.busy() && !emptyNote.empty()) {
        float noteY = top + 0.5f * r;
        for (std::size_t from = 0; from <= emptyNote.size();) {
            const std::size_t end = std::min(emptyNote.find('\n', from), emptyNote.size());
            font.draw(emptyNote.substr(from, end - from), s, kGold, x + m, noteY);
            noteY += r;
            from = end + 1;
        }
    }
    const float statusY = y + h - 2.5f * r + 0.3f * r;
    font.draw(notice.empty() ? statusText() : notice, s, kGold, x + m, statusY);
    if (!lines.empty())
        font.draw(lines.back(), std::max(s - 1, 8), kGrey, x + m, statusY + r);
    SDL_SetRenderDrawBlendMode(renderer, saved);
}

void BrowserScreen::drawTable(SDL_Renderer* renderer, int s, float tx, float tw) {
    const float L = font.lineHeight(s);
    const float K = std::round(L * 0.95f);
    const float r = layout.rowHeight, top = layout.top;
    static constexpr float kColumns[] = {0, 0.35f, 0.49f, 0.61f, 0.71f, 0.80f};
    static constexpr const char* kHeads[] = {"Name", "Map", "Mode", "Players", "Ping", "From"};
    float left[6];
    for (int c = 0; c < 6; ++c) {
        left[c] = tx + tw * kColumns[c];
        font.draw(kHeads[c], s, kHeaderGreen, left[c], top - r);
    }
    SDL_SetRenderDrawColor(renderer, 0, 120, 0, 255);
    SDL_RenderLine(renderer, tx, top - 2, tx + tw, top - 2);

    auto cell = [&](int column, const std::string& text, std::uint32_t colour, float textY,
                    const std::string& suffix = {}, std::uint32_t suffixColour = 0) {
        const float right = column < 5 ? left[column + 1] : tx + tw - (K + 4);
        float room = right - left[column] - 4;
        float suffixWidth = 0;
        if (!suffix.empty()) {
            suffixWidth = font.measure(suffix, s);
            room -= suffixWidth;
        }
        const std::string fitted = cutToFit(text, [&](std::string_view t) { return font.measure(t, s) <= room; });
        font.draw(fitted, s, colour, left[column], textY);
        if (!suffix.empty())
            font.draw(suffix, s, suffixColour, left[column] + font.measure(fitted, s), textY);
    };

    for (int i = 0; i < layout.visibleRows && firstVisible + i < static_cast<int>(rows.size()); ++i) {
        const int index = firstVisible + i;
        const FoundGame& row = rows[static_cast<std::size_t>(index)];
        const float ry = top + static_cast<float>(i) * r;
        const float textY = ry + (r - L) / 2;
        const float middle = ry + r / 2;
        if (index == selected)
            fillRect(renderer, tx - 3, ry, tw + 6, r, 0, 90, 0);

        const std::string name = rowNameText(row);
        const bool updateNeeded = row.extension && row.extension->minLevel > kOwnLevel;
        const std::uint32_t colour = row.extension ? kLightBlue : kGold;
        if (row.extension) {
            if (row.extension->hostFeatures & qor::net::kHostHoldsEditSession) {
                drawPencilIcon(renderer, {242, 199, 77}, 255, {tx - K / 2 - 2, middle}, K);
            } else {
                const float d = std::round(L * 0.22f);
                const float cx = tx - d - 3;
                fillTriangles(renderer,
                              {{cx, middle - d},
                               {cx + d, middle},
                               {cx, middle + d},
                               {cx, middle - d},
                               {cx, middle + d},
                               {cx - d, middle}},
                              {120 / 255.0f, 210 / 255.0f, 1.0f, 1.0f});
            }
        }
        cell(0, name, colour, textY, updateNeeded ? " (Update needed)" : "", kUpdateNeeded);
        cell(1, row.map, colour, textY);
        cell(2, qor::lobby::modeName(row.gameFlags), colour, textY);
        cell(3, fmt::format("{}/{}", row.players, row.maxPlayers), colour, textY);
        if (row.ping) {
            const std::uint32_t pingColour = *row.ping < 100   ? rgba(120, 230, 120)
                                             : *row.ping < 200 ? rgba(235, 220, 110)
                                                               : rgba(235, 120, 110);
            cell(4, fmt::format("{} ms", *row.ping), pingColour, textY);
        } else {
            cell(4, "-", rgba(140, 140, 140), textY);
        }
        cell(5, rowFromText(row), kGrey, textY);
        if (row.access == 2)
            drawPadlock(renderer, tx + tw - K / 2 - 1, middle, K);
    }
}

void BrowserScreen::scrollToSelection() {
    if (selected < firstVisible)
        firstVisible = selected;
    else if (selected >= firstVisible + layout.visibleRows)
        firstVisible = selected - layout.visibleRows + 1;
}

std::optional<std::string> BrowserScreen::handleEvent(const SDL_Event& event, std::uint64_t now) {
    const int count = static_cast<int>(rows.size());
    auto inside = [&](float mx, float my) {
        return mx >= area.x && mx < area.x + area.w && my >= area.y && my < area.y + area.h;
    };
    switch (event.type) {
        case SDL_EVENT_MOUSE_BUTTON_DOWN: {
            if (event.button.button != SDL_BUTTON_LEFT)
                return std::nullopt;
            const float mx = event.button.x, my = event.button.y;
            const float dy = my - layout.top;
            if (!inside(mx, my) || dy < 0 || dy >= static_cast<float>(layout.visibleRows) * layout.rowHeight)
                return std::nullopt;
            const int index = static_cast<int>(std::trunc(dy / layout.rowHeight)) + firstVisible;
            if (index >= count)
                return std::nullopt;
            const bool twice = index == lastClickRow && now - lastClickTime <= kDoubleClickMs;
            selected = index;
            lastClickRow = index;
            lastClickTime = now;
            pendingClick = Click{rows[static_cast<std::size_t>(index)], mx, my};
            if (twice)
                return selectedAddress();
            return std::nullopt;
        }
        case SDL_EVENT_MOUSE_WHEEL: {
            if (!inside(event.wheel.mouse_x, event.wheel.mouse_y))
                return std::nullopt;
            firstVisible -= static_cast<int>(std::trunc(event.wheel.y));
            firstVisible = std::clamp(firstVisible, 0, std::max(count - layout.visibleRows, 0));
            return std::nullopt;
        }
        case SDL_EVENT_KEY_DOWN: {
            const SDL_Keycode key = event.key.key;
            if (key == SDLK_DOWN || key == SDLK_UP) {
                if (count == 0)
                    return std::nullopt;
                selected = key == SDLK_DOWN ? std::min(selected + 1, count - 1) : std::max(selected - 1, 0);
                scrollToSelection();
                return std::nullopt;
            }
            if (key == SDLK_RETURN || key == SDLK_KP_ENTER)
                return selectedAddress();
            if (key == SDLK_R || key == SDLK_F5) {
                if (onRefresh)
                    onRefresh(now);
                else
                    refresh(now, nullptr);
            }
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

} // namespace qorsdl

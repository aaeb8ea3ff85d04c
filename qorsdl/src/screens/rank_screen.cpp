#include "qorsdl/src/screens/rank_screen.h"

#include "qorsdl/src/console/text_colors.h"
#include "qorsdl/src/draw/font.h"

#include "qor/strings/string_table.h"
#include "qor/strings/text_conversion.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qorsdl {

namespace {

constexpr std::uint32_t kKing = 0x10, kFlags = 0x20, kBall = 0x40, kChat = 0x80, kElimination = 0x400, kQuest = 0x1000;
// The crown the king of the realm wears, as the client keeps it.
constexpr std::uint32_t kCrownEnchantment = 1u << 30;
constexpr int kMaxPadding = 64;
constexpr int kNameWidth = 75;

const char* titleKey(int view) {
    switch (view) {
        case 1:
            return "Rovudude.c:Quest";
        case 2:
            return "guirank.c:TeamPlayerRank";
        case 3:
            return "guirank.c:Teams";
        case 4:
            return "guirank.c:Top3";
        case 5:
            return "guirank.c:ZubRank";
        default:
            return "";
    }
}

struct Entry {
    const qor::client::PlayerInfo* player;
    bool spectator;
    std::int32_t score;
};

bool isSpectator(const qor::client::PlayerInfo& p) {
    return (p.status & 0x1) && !(p.status & 0x20);
}

// Removes whole UTF-8 characters from the end.
void dropLastCharacter(std::string& s) {
    while (!s.empty()) {
        const auto c = static_cast<unsigned char>(s.back());
        s.pop_back();
        if ((c & 0xC0) != 0x80)
            break;
    }
}

} // namespace

void RankLayout::Table::row(std::array<Cell, 5> cells) {
    for (std::size_t c = 0; c < 5; ++c)
        columns[c].push_back(std::move(cells[c]));
}

std::uint8_t teamColourIndex(std::uint8_t colour) {
    static constexpr std::array<std::uint8_t, 10> kColours{4, 7, 13, 10, 12, 15, 5, 0, 4, 14};
    return kColours[colour % 10];
}

std::string formatWithStrings(std::string_view format, const std::vector<std::string>& arguments) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out.push_back(format[i]);
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out.push_back('%');
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < format.size() && format[j] >= '0' && format[j] <= '9')
            ++j;
        if (j >= format.size() || (format[j] != 's' && format[j] != 'S' && format[j] != 'd')) {
            out.push_back('%');
            continue;
        }
        const std::string_view digits = format.substr(i + 1, j - i - 1);
        int width = 0;
        const bool zeros = !digits.empty() && digits[0] == '0';
        if (zeros && digits.size() <= 9)
            for (const char d : digits)
                width = width * 10 + (d - '0');
        width = std::min(width, kMaxPadding);
        std::string argument = next < arguments.size() ? arguments[next] : std::string();
        ++next;
        if (zeros && static_cast<int>(argument.size()) < width)
            argument.insert(0, static_cast<std::size_t>(width) - argument.size(), '0');
        out += argument;
        i = j;
    }
    return out;
}

void RankScreen::cycle(bool quest, bool lobby) {
    const int next = (view_ + 1) % 6;
    if (next == 5 && !lobby)
        view_ = 0;
    else if (next == 1 && !quest)
        view_ = 2;
    else
        view_ = next;
}

void RankScreen::popUp(bool quest) {
    if (view_ == 2)
        return;
    savedView_ = view_;
    view_ = quest ? 1 : 2;
}

void RankScreen::settle(bool winnerShown, bool quest, bool lobby) {
    if (winnerShown || savedView_ == 6)
        return;
    const int s = savedView_;
    if (s <= 0 || (s % 6 == 5 && !lobby))
        view_ = 0;
    else if (s % 6 == 1 && !quest)
        view_ = 2;
    else
        view_ = s % 6;
    savedView_ = 6;
}

std::string RankScreen::text(std::string_view key) const {
    if (strings_)
        if (const auto found = strings_->text(key))
            return qor::strings::toUtf8(*found);
    const auto colon = key.find(':');
    return std::string(colon == std::string_view::npos ? key : key.substr(colon + 1));
}

RankLayout RankScreen::layout(const qor::client::World& world, std::uint16_t localId, const Measure& width) const {
    using Cell = RankLayout::Cell;
    RankLayout out;
    const std::uint32_t flags = world.gameFlags;
    const bool elimination = (flags & kElimination) != 0;

    auto widest = [&](std::initializer_list<std::string_view> keys) {
        int w = 0;
        for (const std::string_view k : keys)
            w = std::max(w, width(text(k)));
        return w;
    };
    out.columnWidths = {80, std::max(width(text("guirank.c:Flag")), 18) + 14,
                        widest({"Guirank.c:class", "guirank.c:Warrior", "guirank.c:Wizard", "guirank.c:Conjurer",
                                "GUIRank.c:LivesHeading"}) +
                            7,
                        widest({"GUIRank.c:HealthHeading", "Guirank.c:score"}) + 7,
                        std::max(width("8888888888"), width(text("Guirank.c:ping"))) + 7};
    for (const int w : out.columnWidths)
        out.tableWidth += w;

    // The teams by score; equal scores keep the order of ids.
    std::vector<const qor::client::TeamInfo*> teams;
    for (const auto& [id, team] : world.teams)
        teams.push_back(&team);
    std::stable_sort(teams.begin(), teams.end(), [elimination](const auto* a, const auto* b) {
        const auto sa = static_cast<std::uint32_t>(a->score), sb = static_cast<std::uint32_t>(b->score);
        return elimination ? sa < sb : sa > sb;
    });
    auto knownTeam = [&](const qor::client::PlayerInfo& p) -> const qor::client::TeamInfo* {
        if (p.team == 0)
            return nullptr;
        const auto t = world.teams.find(p.team);
        return t == world.teams.end() ? nullptr : &t->second;
    };

    // The players: those in play first, each group by its ranking score.
    std::vector<Entry> entries;
    for (const auto& [id, p] : world.players)
        entries.push_back({&p, isSpectator(p), elimination ? p.deaths : p.lessons});
    std::stable_sort(entries.begin(), entries.end(), [elimination](const Entry& a, const Entry& b) {
        if (a.spectator != b.spectator)
            return !a.spectator;
        return elimination ? a.score < b.score : a.score > b.score;
    });
    const auto inPlay =
        static_cast<int>(std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return !e.spectator; }));
    auto className = [&](std::uint8_t c) {
        return text(c == 0 ? "guirank.c:Warrior" : c == 1 ? "guirank.c:Wizard" : "guirank.c:Conjurer");
    };

    if ((view_ == 2 || view_ == 3) && !teams.empty()) {
        out.left.row(
            {Cell{text("Guirank.c:team"), 9}, Cell{"", 9}, Cell{"", 9}, Cell{text("Guirank.c:score"), 9}, Cell{"", 9}});
        for (const auto* t : teams) {
            const std::uint8_t c = teamColourIndex(t->colour);
            out.left.row({Cell{t->name, c}, Cell{"", c}, Cell{"", c},
                          Cell{std::to_string(static_cast<std::uint32_t>(t->score)), c}, Cell{"", c}});
        }
        out.left.row({Cell{}, Cell{}, Cell{}, Cell{}, Cell{}});
    }

    if (view_ == 1 && !entries.empty()) {
        out.left.row({Cell{text("Guirank.c:player"), 9}, Cell{"", 9}, Cell{text("GUIRank.c:LivesHeading"), 9},
                      Cell{text("GUIRank.c:HealthHeading"), 9}, Cell{text("Guirank.c:class"), 9}});
        for (const Entry& e : entries) {
            if (e.spectator)
                continue;
            const auto& p = *e.player;
            const auto* team = knownTeam(p);
            const std::uint8_t c = team ? teamColourIndex(team->colour) : 4;
            int health = p.memberHealth;
            if (p.id == localId && world.maxHealth != 0)
                health = static_cast<int>(static_cast<std::int64_t>(world.health) * 100 / world.maxHealth);
            const std::uint8_t hc = health <= 25 ? 6 : health <= 50 ? 15 : 4;
            const std::size_t row = out.left.rows();
            out.left.row({Cell{p.name, c}, Cell{"", c}, Cell{std::to_string(p.lives), c},
                          Cell{std::to_string(health) + "%", hc}, Cell{className(p.playerClass), c}});
            const int y = 96 + 11 * static_cast<int>(row);
            if (p.questByte1 != 0)
                out.keys.push_back({87, y, 4});
            if (p.questByte2 != 0)
                out.keys.push_back({p.questByte1 == 1 ? 102 : 87, y, 15});
            if (p.id == localId)
                out.marker = {0, row};
        }
    }

    if ((view_ == 2 || view_ == 4 || view_ == 5) && !entries.empty()) {
        const std::size_t before = out.left.rows();
        const std::array<Cell, 5> header{Cell{text("Guirank.c:player"), 9}, Cell{"", 9},
                                         Cell{text("Guirank.c:class"), 9}, Cell{text("Guirank.c:score"), 9},
                                         Cell{text("Guirank.c:ping"), 9}};
        out.left.row(header);
        const std::size_t shown = view_ == 4 ? std::min<std::size_t>(entries.size(), 3) : entries.size();
        const std::string flagText = "<" + text("guirank.c:Flag");
        const std::string ballText = "<" + text("guirank.c:Ball");
        const std::string kingText = "<" + text("guirank.c:King");
        for (std::size_t i = 0; i < shown; ++i) {
            const Entry& e = entries[i];
            const auto& p = *e.player;
            const auto* team = knownTeam(p);
            const std::uint8_t tc = team ? teamColourIndex(team->colour) : 0;
            std::uint8_t c = 0;
            if (elimination && world.eliminationLimit != 0 &&
                e.score >= static_cast<std::int32_t>(world.eliminationLimit))
                c = team ? static_cast<std::uint8_t>(tc - 2) : 2;
            else if (e.spectator)
                c = 9;
            else if (team)
                c = static_cast<std::uint8_t>(tc - ((p.status & 0x20) ? 2 : 0));
            else
                c = (p.status & 0x20) ? 2 : 3;

            std::string name = p.name;
            while (!name.empty() && width(name) > kNameWidth)
                dropLastCharacter(name);

            Cell marker{"", 4};
            if (flags & kFlags) {
                bool first = true;
                for (const auto& [key, flag] : world.flagStatus) {
                    if (flag.state == 1 && flag.holder == p.id) {
                        marker = {flagText, static_cast<std::uint8_t>(first ? 7 : 13)};
                        break;
                    }
                    first = false;
                }
            } else if (flags & kBall) {
                if (world.ballHolder == p.id)
                    marker = {ballText, 4};
            } else if (flags & kKing) {
                const auto* d = world.find(p.id);
                if (d && (d->enchantments & kCrownEnchantment))
                    marker = {kingText, 4};
            }
            std::string score = std::to_string(e.score);
            if (view_ == 5) {
                marker = {"(" + p.account.substr(0, 10) + ")", c};
                if (e.score < 1)
                    score = "--";
            }
            std::array<Cell, 5> cells{Cell{std::move(name), c}, std::move(marker), Cell{className(p.playerClass), c},
                                      Cell{std::move(score), c}, Cell{std::to_string(p.latency), c}};
            if (i == 16) {
                for (std::size_t k = 0; k < before; ++k)
                    out.right.row({Cell{}, Cell{}, Cell{}, Cell{}, Cell{}});
                out.right.row(header);
            }
            RankLayout::Table& table = i < 16 ? out.left : out.right;
            if (p.id == localId)
                out.marker = {i < 16 ? 0 : 1, table.rows()};
            table.row(std::move(cells));
        }
    }

    // The rank: one more than those in play with a strictly better score.
    const auto local =
        std::find_if(entries.begin(), entries.end(), [localId](const Entry& e) { return e.player->id == localId; });
    if (local != entries.end()) {
        out.rank = 1 + static_cast<int>(std::count_if(entries.begin(), entries.end(), [&](const Entry& e) {
                       return !e.spectator && (elimination ? e.score < local->score : e.score > local->score);
                   }));
    }

    auto line = [&out](std::string s, std::uint8_t colour, int y) {
        if (!s.empty())
            out.lines.push_back({std::move(s), colour, y});
    };
    line(text(titleKey(view_)), 9, 50);
    if (local != entries.end() && (!local->spectator || view_ == 3)) {
        if (view_ == 3) {
            if (local->player->team != 0) {
                int position = 0;
                for (std::size_t i = 0; i < teams.size(); ++i)
                    if (teams[i]->id == local->player->team)
                        position = static_cast<int>(i) + 1;
                line(formatWithStrings("%s %d / %d", {text("Guirank.c:yourteamrank"), std::to_string(position),
                                                      std::to_string(teams.size())}),
                     15, 60);
            }
        } else if (view_ != 1) {
            line(formatWithStrings("%s %d / %d",
                                   {text("Guirank.c:yourrank"), std::to_string(out.rank), std::to_string(inPlay)}),
                 15, 60);
        }
    }
    if (!(flags & (kQuest | kChat)))
        line(formatWithStrings(text("guirank.c:LessonLimit"), {std::to_string(world.eliminationLimit)}), 4, 70);
    if (world.timerRunning) {
        // The time left now: the exit countdown's seconds run down for the
        // players still on the map, not stand at what the host said first.
        const std::uint32_t left = world.timerLeft();
        line(formatWithStrings(text("guirank.c:TimeRemaining"),
                               {std::to_string(left / 60000), std::to_string(left % 60000 / 1000)}),
             6, 80);
    }
    return out;
}

void RankScreen::draw(SDL_Renderer* renderer, const qor::client::World& world, std::uint16_t localId, int w, int h) {
    if (view_ == 0 || !font_ || !renderer)
        return;
    const float scale = std::max(std::min(static_cast<float>(w) / 800.0f, static_cast<float>(h) / 600.0f), 1.0f);
    const int size = font_->sizeForHeight(6, 9, scale);
    Font& font = *font_;
    const RankLayout l = layout(world, localId, [&font, size, scale](std::string_view s) {
        return static_cast<int>(std::ceil(font.measure(s, size) / scale));
    });
    auto put = [&](const std::string& s, std::uint8_t colour, int x, int y) {
        font.draw(s, size, textColor(colour), static_cast<float>(x) * scale, static_cast<float>(y) * scale);
    };
    for (const auto& line : l.lines)
        put(line.text, line.colour, 2, line.y);
    const std::array<const RankLayout::Table*, 2> tables{&l.left, &l.right};
    for (std::size_t t = 0; t < 2; ++t) {
        const int start = 2 + (t == 1 ? l.tableWidth : 0);
        int x = start + 2;
        for (std::size_t c = 0; c < 5; ++c) {
            const auto& column = tables[t]->columns[c];
            for (std::size_t r = 0; r < column.size(); ++r)
                if (!column[r].text.empty())
                    put(column[r].text, column[r].colour, x, 92 + 11 * static_cast<int>(r));
            x += l.columnWidths[c];
        }
    }
    auto colourOf = [renderer](std::uint8_t index) {
        const std::uint32_t c = textColor(index);
        SDL_SetRenderDrawColor(renderer, static_cast<Uint8>(c & 0xFF), static_cast<Uint8>(c >> 8 & 0xFF),
                               static_cast<Uint8>(c >> 16 & 0xFF), 255);
    };
    if (l.marker) {
        const auto [t, row] = *l.marker;
        const float cx = static_cast<float>(2 + (t == 1 ? l.tableWidth : 0) + 3);
        const float cy = 92.0f + 11.0f * static_cast<float>(row) + 5.5f;
        colourOf(15);
        const SDL_FRect r{(cx - 1.5f) * scale, (cy - 1.5f) * scale, 3 * scale, 3 * scale};
        SDL_RenderFillRect(renderer, &r);
    }
    if (!l.keys.empty()) {
        static constexpr std::array<std::pair<int, int>, 12> kRing{
            {{0, 2}, {0, -2}, {2, 0}, {-2, 0}, {1, 2}, {-1, 2}, {1, -2}, {-1, -2}, {2, 1}, {-2, 1}, {2, -1}, {-2, -1}}};
        std::vector<SDL_FRect> squares;
        for (const auto& key : l.keys) {
            squares.clear();
            auto unit = [&](int x, int y) {
                squares.push_back({static_cast<float>(x) * scale, static_cast<float>(y) * scale, scale, scale});
            };
            for (const auto& [dx, dy] : kRing)
                unit(key.x + dx, key.y + dy);
            for (int i = 2; i <= 9; ++i)
                unit(key.x + i, key.y);
            for (int i = 1; i <= 3; ++i)
                unit(key.x + 9, key.y + i);
            for (int i = 1; i <= 2; ++i)
                unit(key.x + 7, key.y + i);
            colourOf(key.colour);
            SDL_RenderFillRects(renderer, squares.data(), static_cast<int>(squares.size()));
        }
    }
}

} // namespace qorsdl

// What a briefing shows: the text briefing and the scrolling credits, the
// quest's statistics, splash and stage screens, all in the 640 x 480 layout
// over black; and the host's quest messages that fill the last three.

#include "qorsdl/src/cinematics/cinematics.h"

#include "qorsdl/src/gui/painter.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

namespace qorsdl {

namespace {

constexpr std::uint32_t kGold = 0x2AB4F0;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kLightGreen = 0x80FF80;
constexpr std::uint32_t kBlue = 0xFFA000;
constexpr int kLayoutWidth = 640;
constexpr int kLayoutHeight = 480;
constexpr int kEntryWidth = 227;
constexpr int kMaxLabelWidth = 85;

void logLine(const std::string& line) {
    SDL_Log("%s", line.c_str());
}

std::uint16_t u16(const std::vector<std::uint8_t>& m, std::size_t at) {
    return static_cast<std::uint16_t>(m[at] | (m[at + 1] << 8));
}

std::uint32_t u32(const std::vector<std::uint8_t>& m, std::size_t at) {
    return static_cast<std::uint32_t>(m[at]) | (static_cast<std::uint32_t>(m[at + 1]) << 8) |
           (static_cast<std::uint32_t>(m[at + 2]) << 16) | (static_cast<std::uint32_t>(m[at + 3]) << 24);
}

// A name in a fixed field: up to a zero byte, the field's end or the
// message's end.
std::string field(const std::vector<std::uint8_t>& m, std::size_t at, std::size_t size) {
    std::string out;
    for (std::size_t i = at; i < m.size() && i < at + size && m[i] != 0; ++i)
        out.push_back(static_cast<char>(m[i]));
    return out;
}

// The text with its first "%d" replaced by the number.
std::string withNumber(std::string text, int number) {
    if (const auto at = text.find("%d"); at != std::string::npos)
        text.replace(at, 2, std::to_string(number));
    return text;
}

void centred(const gui::Painter& p, const std::string& text, int y, bool large, std::uint32_t colour) {
    p.text(text, (kLayoutWidth - p.textWidth(text, large)) / 2, y, large, colour, 0);
}

// Drops the last UTF-8 character.
void dropLastCharacter(std::string& s) {
    if (s.empty())
        return;
    std::size_t at = s.size() - 1;
    while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80)
        --at;
    s.resize(at);
}

// Lines of a briefing: a line feed ends a line, a space a word; a word joins
// the line while it fits in the width.
std::vector<std::string> briefingLines(const gui::Painter& p, std::string_view text, int width) {
    std::vector<std::string> lines;
    std::string line, word;
    auto place = [&] {
        if (word.empty())
            return;
        const std::string joined = line.empty() ? word : line + " " + word;
        if (line.empty() || p.textWidth(joined, true) <= width) {
            line = joined;
        } else {
            lines.push_back(line);
            line = word;
        }
        word.clear();
    };
    for (char c : text) {
        if (c == '\r')
            continue;
        if (c == '\n') {
            place();
            lines.push_back(line);
            line.clear();
        } else if (c == ' ') {
            place();
        } else {
            word.push_back(c);
        }
    }
    place();
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

} // namespace

void Cinematics::gauntletStats(const std::vector<std::uint8_t>& m) {
    stage_.players = {};
    stage_.secretsTotal = u16(m, 2);
    stage_.gauntletStage = u16(m, 4);
    std::size_t count = 0;
    for (std::size_t i = 0; i < stage_.players.size(); ++i) {
        const std::size_t at = 6 + 14 * i;
        const std::uint16_t id = u16(m, at);
        if (id == 0)
            continue;
        ++count;
        StagePlayer& p = stage_.players[i];
        p.id = id;
        if (callbacks_.playerName)
            if (auto name = callbacks_.playerName(id)) {
                p.present = true;
                p.name = std::move(*name);
            }
        p.generators = u16(m, at + 2);
        p.secretsFound = u16(m, at + 4);
        p.secretsForTotals = u16(m, at + 6);
        p.kills = u16(m, at + 8);
        p.score = u32(m, at + 10);
    }
    // Highest score first; the host fills the entries from the front.
    for (std::size_t i = count; i-- > 1;) {
        std::size_t lowest = 0;
        for (std::size_t k = 1; k <= i; ++k)
            if (stage_.players[k].score < stage_.players[lowest].score)
                lowest = k;
        std::swap(stage_.players[lowest], stage_.players[i]);
    }
    if (stage_.labelWidth == 0) {
        const gui::Painter measure(nullptr, &resources_, 1.0f, 0.0f, 0.0f);
        for (const char* key : {"GUIBrief.c:GeneratorsDestroyed", "GUIBrief.c:numSecretsFound", "GUIBrief.c:Kills",
                                "GUIBrief.c:TotalScore"})
            stage_.labelWidth = std::max(stage_.labelWidth, measure.textWidth(text(key), true));
        stage_.labelWidth = std::min(stage_.labelWidth, kMaxLabelWidth);
    }
    startBriefing(254, 1, 1, 255);
}

void Cinematics::gauntletStage(const std::vector<std::uint8_t>& m) {
    stage_.chime = false;
    if (callbacks_.closeSpellBook)
        callbacks_.closeSpellBook();
    const std::string picture = field(m, 5, 32);
    stage_.background = gui::hasImage(resources_.things, picture) ? picture : "WarriorChapterBegin8";
    const std::string key = field(m, 37, 32);
    stage_.text = key.empty() ? std::string() : resources_.text(key, "GUIBrief.c");
    stage_.number = u16(m, 2);
    logLine(fmt::format("cinematics: quest 0x{:02X} stage {}, {}, {}", m[1], stage_.number, picture, key));
    if (m[1] == 14) {
        showBriefing(254, 1, 4);
    } else {
        if ((m[4] & 2) != 0)
            stage_.chime = true;
        if ((m[4] & 1) != 0)
            showBriefing(254, 1, 2);
    }
}

void Cinematics::drawBriefing(SDL_Renderer* renderer, int width, int height) {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderFillRect(renderer, nullptr);
    const gui::Painter p(renderer, &resources_, width, height);
    const Briefing& b = briefing_;
    if (!b.background.empty())
        p.image(b.background, 0, 0);
    if (!b.textVisible)
        return;
    if (b.screenKind == 0) {
        if (b.text.empty())
            return;
        const SDL_FRect area = p.toScreen(0, 0, kLayoutWidth, kLayoutHeight);
        const SDL_Rect clip{static_cast<int>(area.x), static_cast<int>(area.y), static_cast<int>(area.w),
                            static_cast<int>(area.h)};
        SDL_SetRenderClipRect(renderer, &clip);
        const std::vector<std::string> lines = briefingLines(p, b.text, kLayoutWidth);
        int y = static_cast<int>(b.textY) + b.textHeight / 2 - 8 * static_cast<int>(lines.size());
        for (const std::string& line : lines) {
            p.text(line, (kLayoutWidth - p.textWidth(line, true)) / 2, y, true, kWhite, 0);
            y += 17;
        }
        SDL_SetRenderClipRect(renderer, nullptr);
        return;
    }
    if (b.screenKind == 2) {
        centred(p, text("Rovudude.c:Stage") + " " + std::to_string(stage_.number), 48, true, kWhite);
        if (!stage_.text.empty()) {
            std::vector<std::string> lines;
            std::size_t from = 0;
            for (std::size_t at; (at = stage_.text.find('\n', from)) != std::string::npos; from = at + 1)
                lines.push_back(stage_.text.substr(from, at - from));
            lines.push_back(stage_.text.substr(from));
            int widest = 0;
            for (const std::string& line : lines)
                widest = std::max(widest, p.textWidth(line, true));
            const int n = static_cast<int>(lines.size());
            for (int k = 0; k < n; ++k)
                p.text(lines[static_cast<std::size_t>(k)], 320 - widest / 2, kLayoutHeight - 48 * n + 16 * k, true,
                       kWhite, 0);
        }
        if (stage_.blinkVisible)
            centred(p, text("GeneralPrint:QuestSplash12"), 462, true, kWhite);
        return;
    }
    if (b.screenKind == 1) {
        centred(p,
                text("GUIBrief.c:GauntletStatTitle") + " - " + text("Rovudude.c:Stage") + " " +
                    std::to_string(stage_.gauntletStage),
                16, true, kWhite);
        const std::uint16_t self = callbacks_.localPlayerId ? callbacks_.localPlayerId() : 0;
        static constexpr std::array<std::array<int, 2>, 6> kPlaces = {
            {{120, 55}, {290, 55}, {460, 55}, {120, 235}, {290, 235}, {460, 235}}};
        int own = 0, friends = 0, present = 0;
        const int lw = stage_.labelWidth;
        for (std::size_t k = 0; k < stage_.players.size(); ++k) {
            const StagePlayer& e = stage_.players[k];
            if (!e.present)
                continue;
            ++present;
            const int x = kPlaces[k][0], y = kPlaces[k][1];
            std::string label = std::to_string(k + 1) + ") " + e.name;
            while (p.textWidth(label, true) >= 154 && label.size() > 5)
                dropLastCharacter(label);
            p.text(p.firstLine(label, true, kEntryWidth), x, y, true, kGold, 0);
            const std::array<std::pair<const char*, std::uint32_t>, 4> rows = {
                {{"GUIBrief.c:GeneratorsDestroyed", e.generators},
                 {"GUIBrief.c:numSecretsFound", e.secretsFound},
                 {"GUIBrief.c:Kills", e.kills},
                 {"GUIBrief.c:TotalScore", e.score}}};
            int rowY = y + 36;
            for (std::size_t r = 0; r < rows.size(); ++r, rowY += 24) {
                p.text(p.firstLine(text(rows[r].first), true, lw), x, rowY, true, kWhite, 0);
                p.text(" " + std::to_string(rows[r].second), x + lw, rowY, true, r == 3 ? kBlue : kLightGreen,
                       kEntryWidth - lw);
            }
            (e.id == self ? own : friends) += e.secretsForTotals;
        }
        centred(p, withNumber(text("GeneralPrint:SecretsTotal"), stage_.secretsTotal), 402, true, kGold);
        std::string found =
            own != 0 ? withNumber(text("GeneralPrint:SecretsFound"), own) : text("GeneralPrint:SecretsNoneFound");
        if (present > 1)
            found += " - " + (friends != 0 ? withNumber(text("GeneralPrint:SecretsFoundByFriends"), friends)
                                           : text("GeneralPrint:SecretsNoneFoundByFriends"));
        centred(p, found, 418, true, kGold);
        if (stage_.blinkVisible)
            centred(p, text("GeneralPrint:QuestSplash12"), 450, true, kWhite);
        return;
    }
    // The quest splash.
    const std::string title = text("GeneralPrint:QuestSplash1");
    const int titleX = (kLayoutWidth - p.textWidth(title, true)) / 2;
    for (const auto& [dx, dy] : std::array<std::pair<int, int>, 4>{{{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}})
        p.text(title, titleX + dx, 20 + dy, true, kBlack, 0);
    p.text(title, titleX, 20, true, kGold, 0);
    auto picture = [&](std::string_view type, int x, int y) {
        const TypeArt* art = art_.byName(type);
        if (art == nullptr)
            return;
        const double seconds = static_cast<double>(now_) / 1000.0;
        if (const qor::things::ImageRef* frame = art->frameFor(0, 0, 0, true, 0, 0, seconds))
            p.imageRef(*frame, x, y);
    };
    auto left = [&](const char* a, const char* bKey, int x, int y, int right) {
        const std::string ta = text(a), tb = text(bKey);
        p.text(ta, x, y, false, kGold, 0);
        const int bx = x + p.textWidth(ta, false) + 4;
        p.text(tb, bx, y, false, kWhite, right - bx);
    };
    auto rightPair = [&](const char* a, const char* bKey, int right, int limit, int leftX, int y) {
        const std::string ta = text(a), tb = text(bKey);
        const int wa = p.textWidth(ta, false), wb = p.textWidth(tb, false);
        if (wa + wb < limit) {
            p.text(tb, right - wb, y, false, kWhite, 0);
            p.text(ta, right - wb - 4 - wa, y, false, kGold, 0);
        } else {
            left(a, bKey, leftX, y, right);
        }
    };
    auto middle = [&](const char* a, const char* bKey, int y) {
        const std::string ta = text(a), tb = text(bKey);
        const int wa = p.textWidth(ta, false), wb = p.textWidth(tb, false);
        const int x = 320 - (wa + wb) / 2;
        p.text(ta, x, y, false, kGold, 0);
        p.text(tb, x + wa + 4, y, false, kWhite, 0);
    };
    picture("BeholderGenerator", 73, 123);
    left("GeneralPrint:QuestSplash2a", "GeneralPrint:QuestSplash2b", 109, 76, 520);
    picture("GauntletExitB", 565, 117);
    rightPair("GeneralPrint:QuestSplash3a", "GeneralPrint:QuestSplash3b", 520, 391, 199, 115);
    picture("SoulGate", 133, 192);
    left("GeneralPrint:QuestSplash4a", "GeneralPrint:QuestSplash4b", 157, 156, 630);
    picture("Ankh", 525, 222);
    rightPair("GeneralPrint:QuestSplash7a", "GeneralPrint:QuestSplash7b", 500, 216, 250, 198);
    picture("WarHammer", 182, 262);
    picture("ConjurerSpellBook", 201, 251);
    picture("HastePotion", 185, 234);
    left("GeneralPrint:QuestSplash5a", "GeneralPrint:QuestSplash5b", 221, 240, 470);
    picture("QuestGoldChest", 484, 278);
    picture("QuestGoldPile", 503, 303);
    rightPair("GeneralPrint:QuestSplash6a", "GeneralPrint:QuestSplash6b", 462, 351, 113, 286);
    picture("GoldKey", 186, 333);
    picture("SilverKey", 219, 345);
    picture("DunMirChest4", 220, 322);
    left("GeneralPrint:QuestSplash8a", "GeneralPrint:QuestSplash8b", 241, 330, 550);
    middle("GeneralPrint:QuestSplash9a", "GeneralPrint:QuestSplash9b", 370);
    middle("GeneralPrint:QuestSplash10a", "GeneralPrint:QuestSplash10b", 395);
    middle("GeneralPrint:QuestSplash11a", "GeneralPrint:QuestSplash11b", 420);
    if (stage_.blinkVisible)
        centred(p, text("GeneralPrint:QuestSplash12"), 450, true, kWhite);
}

} // namespace qorsdl

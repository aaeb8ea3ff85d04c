// The Tide's run bar: experience, clock, level, stage, kills, the night's
// guardian and dawn, and the weapons with their waits and the passives.
#include "qorsdl/src/mode_screens/tide_screen.h"

#include "modes/tide_data/tide_names.h"
#include "qorsdl/src/draw/font.h"

#include "modes/tide/client/tide_client.h"

#include <cmath>
#include <numbers>

namespace qorsdl {

using qor::server::tidePassiveName;
using qor::server::tideWeaponName;

using namespace tidecolour;

namespace {

constexpr float kTurn = 2 * std::numbers::pi_v<float>;

void drawSweep(SDL_Renderer* renderer, const SDL_FRect& box, float angle) {
    const std::vector<float> angles = sweepAngles(angle);
    const SDL_FColor shade{0, 0, 0, 0.62f};
    std::vector<SDL_Vertex> v;
    v.reserve((angles.size() - 1) * 3);
    for (std::size_t i = 0; i + 1 < angles.size(); ++i) {
        const auto a = squareEdgePoint(angles[i], box);
        const auto b = squareEdgePoint(angles[i + 1], box);
        v.push_back({{box.x + box.w * 0.5f, box.y + box.h * 0.5f}, shade, {0, 0}});
        v.push_back({{a[0], a[1]}, shade, {0, 0}});
        v.push_back({{b[0], b[1]}, shade, {0, 0}});
    }
    if (!v.empty())
        SDL_RenderGeometry(renderer, nullptr, v.data(), static_cast<int>(v.size()), nullptr, 0);
}

} // namespace

std::string guardianLine(const qor::client::TideStats& s, std::uint32_t& colour) {
    // Only times still ahead of the run's clock are named: once dawn (or
    // the guardian's time) has gone by, the line says what is left to do.
    const bool dawnAhead = s.guardianAt < s.dawnAt && s.seconds < s.dawnAt;
    const std::string dawn = dawnAhead ? "   Dawn at " + clockText(s.dawnAt) : std::string();
    if (s.guardianState == 0) {
        colour = kGrey;
        if (s.seconds >= s.guardianAt)
            return "The night's guardian comes!" + dawn;
        return dawnAhead ? "Guardian at " + clockText(s.guardianAt) + dawn
                         : "The night's guardian comes at dawn, " + clockText(s.guardianAt);
    }
    if (s.guardianState == 1) {
        colour = kRed;
        return dawnAhead ? "The night's guardian walks!" + dawn
                         : std::string("The night's guardian walks! Slay it to go on.");
    }
    colour = kGold;
    return "The guardian is slain: on to a new land";
}

float experienceFill(std::uint16_t xp, std::uint16_t xpNext, int width) {
    const float f = static_cast<float>(xp) / static_cast<float>(xpNext == 0 ? 1 : xpNext);
    return roundHalfAway(f > 1 ? static_cast<float>(width) : f * static_cast<float>(width));
}

std::optional<float> sweepAngle(std::uint16_t left, std::uint16_t wait, float elapsedFrames) {
    if (wait == 0)
        return std::nullopt;
    const float r = (static_cast<float>(left) - elapsedFrames) / static_cast<float>(wait);
    if (!(r > 0))
        return std::nullopt;
    return r >= 1 ? kTurn : r * kTurn;
}

std::vector<float> sweepAngles(float angle) {
    std::vector<float> list{0};
    for (const float corner : {0.125f, 0.375f, 0.625f, 0.875f})
        if (kTurn * corner < angle)
            list.push_back(kTurn * corner);
    list.push_back(angle);
    return list;
}

std::array<float, 2> squareEdgePoint(float angle, const SDL_FRect& box) {
    const float s = std::sin(angle), c = std::cos(angle);
    const float g = (box.w * 0.5f) / std::max(std::fabs(s), std::fabs(c));
    return {box.x + box.w * 0.5f + s * g, box.y + box.h * 0.5f - c * g};
}

RunBarLayout runBarLayout(Font& font, float scale) {
    RunBarLayout l;
    const float s = scale;
    l.small = tideSmallSize(font, s);
    l.clock = tideTextSize(font, 10, 17, s);
    l.badge = tideTextSize(font, 7, 9, s);
    l.barH = roundHalfAway(7 * s);
    l.y1 = l.barH + 3 * s;
    l.y1s = l.y1 + (l.clock.line - l.small.line) * 0.5f;
    l.y2 = l.y1 + l.clock.line;
    l.rowY = l.y2 + l.small.line + 4 * s;
    l.iconSize = roundHalfAway(28 * s);
    l.passiveSize = roundHalfAway(20 * s);
    l.gap = roundHalfAway(4 * s);
    l.bottom = l.rowY + l.iconSize;
    return l;
}

RunBarFirstLine runBarFirstLine(Font& font, const qor::client::TideStats& st, int width, const RunBarLayout& l,
                                float scale) {
    const float s = scale;
    RunBarFirstLine f;
    f.clock = clockText(st.seconds);
    f.clockW = font.measure(f.clock, l.clock.size);
    f.clockX = (static_cast<float>(width) - f.clockW) * 0.5f;
    f.level = "Level " + std::to_string(st.level);
    const float levelW = font.measure(f.level, l.small.size);
    f.levelX = f.clockX - 18 * s - levelW;
    f.slain = std::to_string(st.kills) + " slain";
    f.slainX = f.clockX + f.clockW + 18 * s;
    if (st.stage > 1) {
        f.stage = "Stage " + std::to_string(st.stage);
        f.stageX = f.levelX - 18 * s - font.measure(f.stage, l.small.size);
    }
    return f;
}

std::array<SDL_FRect, 2> runBarTextLines(Font& font, const qor::client::TideStats& st, int width, float scale) {
    const RunBarLayout l = runBarLayout(font, scale);
    const RunBarFirstLine f = runBarFirstLine(font, st, width, l, scale);
    const float left = f.stage.empty() ? f.levelX : f.stageX;
    const float right = f.slainX + font.measure(f.slain, l.small.size);
    std::uint32_t colour = kGrey;
    const std::string guardian = guardianLine(st, colour);
    const float guardianW = font.measure(guardian, l.small.size);
    return {SDL_FRect{left, l.y1, right - left, l.clock.line},
            SDL_FRect{(static_cast<float>(width) - guardianW) * 0.5f, l.y2, guardianW, l.small.line}};
}

float TideUi::topTaken(ModeScreenLink&, const HudFrame& frame) {
    Font* f = font();
    if (!client_ || !client_->stats || !frame.shown || !f)
        return 0;
    return runBarLayout(*f, frame.scale).bottom + roundHalfAway(4 * frame.scale);
}

void TideUi::drawRunBar(Font& font, SDL_Renderer* renderer, const HudFrame& frame) {
    const qor::client::TideStats& st = *client_->stats;
    const float s = frame.scale;
    const float W = static_cast<float>(frame.width);
    const RunBarLayout l = runBarLayout(font, s);
    const TideTextSize small = l.small, clock = l.clock, badge = l.badge;

    const float barH = l.barH;
    fillBox(renderer, {0, 0, W, barH}, rgba(8, 8, 22, 210));
    fillBox(renderer, {0, 0, experienceFill(st.xp, st.xpNeeded, frame.width), barH}, rgba(60, 135, 245, 240));
    fillBox(renderer, {0, barH - 1, W, 1}, rgba(20, 30, 70, 255));

    const RunBarFirstLine first = runBarFirstLine(font, st, frame.width, l, s);
    font.draw(first.clock, clock.size, kWhite, first.clockX, l.y1);
    font.draw(first.level, small.size, kBlue, first.levelX, l.y1s);
    font.draw(first.slain, small.size, kGrey, first.slainX, l.y1s);
    if (!first.stage.empty())
        font.draw(first.stage, small.size, kGold, first.stageX, l.y1s);

    std::uint32_t colour = kGrey;
    const std::string line = guardianLine(st, colour);
    drawCentred(font, line, small.size, colour, 0, W, l.y2);

    const float rowY = l.rowY;
    const float iconSize = l.iconSize, passiveSize = l.passiveSize, gap = l.gap;
    std::vector<std::uint8_t> shown;
    for (std::size_t p = 0; p < 6 && p < st.passives.size(); ++p)
        if (st.passives[p] != 0)
            shown.push_back(static_cast<std::uint8_t>(p));
    const float sep = shown.empty() ? 0 : 10 * s;
    float x = roundHalfAway((W - (sep + static_cast<float>(st.weapons.size()) * (iconSize + gap) +
                                  static_cast<float>(shown.size()) * (passiveSize + gap))) *
                            0.5f);
    const float elapsed =
        static_cast<float>(static_cast<std::int64_t>(frame.ticks) - static_cast<std::int64_t>(statsSince_)) * 30.0f /
        1000.0f;
    for (const auto& w : st.weapons) {
        const SDL_FRect box{x, rowY, iconSize, iconSize};
        fillBox(renderer, box, rgba(0, 0, 0, 140));
        drawIconBox(renderer, font, weaponIcon_ ? weaponIcon_(w.kind) : nullptr, tideWeaponName(w.kind), small.size,
                    box);
        if (const auto a = sweepAngle(w.left, w.wait, elapsed))
            drawSweep(renderer, box, *a);
        outlineBox(renderer, box, rgba(120, 110, 80, 255));
        drawLevelBadge(renderer, font, box, w.level, badge, s);
        x += iconSize + gap;
    }
    if (!shown.empty())
        x += 10 * s;
    for (const std::uint8_t p : shown) {
        const SDL_FRect box{x, rowY + (iconSize - passiveSize) * 0.5f, passiveSize, passiveSize};
        fillBox(renderer, box, rgba(0, 0, 0, 140));
        drawIconBox(renderer, font, passiveIcon_ ? passiveIcon_(p) : nullptr, tidePassiveName(p), badge.size, box);
        outlineBox(renderer, box, rgba(70, 90, 130, 255));
        drawLevelBadge(renderer, font, box, st.passives[p], badge, s);
        x += passiveSize + gap;
    }
}

} // namespace qorsdl

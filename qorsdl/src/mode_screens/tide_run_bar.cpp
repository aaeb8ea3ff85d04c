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

void TideUi::drawRunBar(Font& font, SDL_Renderer* renderer, const HudFrame& frame) {
    const qor::client::TideStats& st = *client_->stats;
    const float s = frame.scale;
    const float W = static_cast<float>(frame.width);
    const TideTextSize small = tideSmallSize(font, s);
    const TideTextSize clock = tideTextSize(font, 10, 17, s);
    const TideTextSize badge = tideTextSize(font, 7, 9, s);

    const float barH = roundHalfAway(7 * s);
    fillBox(renderer, {0, 0, W, barH}, rgba(8, 8, 22, 210));
    fillBox(renderer, {0, 0, experienceFill(st.xp, st.xpNeeded, frame.width), barH}, rgba(60, 135, 245, 240));
    fillBox(renderer, {0, barH - 1, W, 1}, rgba(20, 30, 70, 255));

    const float y1 = barH + 3 * s;
    const std::string clockLine = clockText(st.seconds);
    const float clockW = font.measure(clockLine, clock.size);
    const float clockX = (W - clockW) * 0.5f;
    font.draw(clockLine, clock.size, kWhite, clockX, y1);
    const float y1s = y1 + (clock.line - small.line) * 0.5f;
    const std::string level = "Level " + std::to_string(st.level);
    const float levelW = font.measure(level, small.size);
    font.draw(level, small.size, kBlue, clockX - 18 * s - levelW, y1s);
    font.draw(std::to_string(st.kills) + " slain", small.size, kGrey, clockX + clockW + 18 * s, y1s);
    if (st.stage > 1) {
        const std::string stage = "Stage " + std::to_string(st.stage);
        font.draw(stage, small.size, kGold, clockX - 18 * s - levelW - 18 * s - font.measure(stage, small.size), y1s);
    }

    const float y2 = y1 + clock.line;
    std::uint32_t colour = kGrey;
    const std::string line = guardianLine(st, colour);
    drawCentred(font, line, small.size, colour, 0, W, y2);

    const float rowY = y2 + small.line + 4 * s;
    const float iconSize = roundHalfAway(28 * s), passiveSize = roundHalfAway(20 * s), gap = roundHalfAway(4 * s);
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

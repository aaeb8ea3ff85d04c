#include "bot/bot_body.h"
#include "bot/player_brain.h"

#include <cmath>

namespace qor::bot {

void PlayerBrain::aimCursor(const WorldView& v, BotBody& body, std::uint8_t direction) {
    auto [ux, uy] = unitVector(direction);
    body.setCursor(static_cast<int>(v.position[0] + ux * 160), static_cast<int>(v.position[1] + uy * 160));
}

void PlayerBrain::moveTo(const WorldView& v, BotBody& body, float x, float y, float stop) {
    if (obstacleStrikeFrame_ != 0 && v.frame - obstacleStrikeFrame_ <= 30 && breakObstacle(v, body, x, y))
        return;
    const int m = route_.nextMove(v, x, y, stop);
    if (distanceTo(v, x, y) > stop && travel(v, body, x, y, stop))
        return;
    if (route_.isStuck() && breakObstacle(v, body, x, y))
        return;
    body.setMoveInput(m);
    if (m & 0x100) {
        aimCursor(v, body, static_cast<std::uint8_t>(m & 0xFF));
        hopDanger(v, body, m);
    }
}

bool PlayerBrain::breakObstacle(const WorldView& v, BotBody& body, float px, float py) {
    const float bx = v.position[0], by = v.position[1];
    const float far = std::max(1.0f, distanceBetween(bx, by, px, py));
    bool found = false;
    float cx = 0, cy = 0, nearest = 0;
    for (auto [col, row] : v.magicWalls) {
        const float wx = static_cast<float>(23 * col + 11), wy = static_cast<float>(23 * row + 11);
        const float h = distanceBetween(bx, by, wx, wy);
        if (h > 250)
            continue;
        const float f = h == 0 ? 0 : ((px - bx) * (wx - bx) + (py - by) * (wy - by)) / (far * h);
        if (!(f > 0.3f || h <= 40))
            continue;
        if (!found || h < nearest) {
            found = true;
            nearest = h;
            cx = wx;
            cy = wy;
        }
    }
    if (!found)
        return false;
    obstacleStrikeFrame_ = v.frame;
    const float reachToWall = distanceBetween(bx, by, cx, cy);
    auto [tx, ty] =
        reachToWall > 0 ? std::pair{(bx - cx) / reachToWall, (by - cy) / reachToWall} : std::pair{0.0f, 0.0f};
    const bool clear = lineClearTo(v, true, false, cx + tx * 16, cy + ty * 16);
    const float g = strikeRange(v);
    float stop = 30;
    bool strike = false;
    if (g <= 34) {
        strike = clear && reachToWall <= g;
    } else {
        const std::uint8_t away = directionByte(cx, cy, bx, by);
        if (reachToWall <= g - 25 && probeClear(v, away, 72)) {
            body.setActionHeld(false);
            body.setMoveInput(0x100 | away);
            aimCursor(v, body, away);
            return true;
        }
        strike = reachToWall <= g && clear;
        stop = g - 10;
    }
    if (strike) {
        body.setMoveInput(0);
        body.setCursor(static_cast<int>(cx), static_cast<int>(cy));
        strikeAt(v, body, cx, cy);
        return true;
    }
    int m = route_.nextMove(v, cx, cy, stop);
    if (!(m & 0x100))
        m = 0x100 | directionByte(bx, by, cx, cy);
    body.setActionHeld(false);
    body.setMoveInput(m);
    aimCursor(v, body, static_cast<std::uint8_t>(m & 0xFF));
    return true;
}

bool PlayerBrain::hopDanger(const WorldView& v, BotBody& body, int move) {
    const auto d = static_cast<std::uint8_t>(move & 0xFF);
    if (dangerAt(v, v.position[0], v.position[1]))
        return false;
    const std::pair<float, float> unitStep = unitVector(d);
    const float ux = unitStep.first, uy = unitStep.second;
    auto at = [&](float t) { return Point{v.position[0] + ux * t, v.position[1] + uy * t}; };
    bool ahead = false;
    for (float t : {12.0f, 24.0f, 36.0f}) {
        const Point p = at(t);
        if (dangerAt(v, p.x, p.y)) {
            ahead = true;
            break;
        }
    }
    if (!ahead)
        return false;
    bool landing = false;
    for (int i = 0; i < 8; ++i) {
        const Point p = at(40.0f + 8.0f * static_cast<float>(i));
        if (blockedAt(v, p.x, p.y))
            return false;
        if (!dangerAt(v, p.x, p.y)) {
            landing = true;
            break;
        }
    }
    if (!landing)
        return false;
    if (v.frame >= nextJumpFrame_ && v.stamina > 89) {
        body.pressJump();
        nextJumpFrame_ = v.frame + 30;
        return false;
    }
    if (static_cast<std::int64_t>(v.frame) > static_cast<std::int64_t>(nextJumpFrame_) - 30 + 9) {
        body.setMoveInput(0);
        body.setFacing(d);
        return true;
    }
    return false;
}

bool PlayerBrain::escapeDanger(const WorldView& v, BotBody& body) {
    if (!hasGrid(v) || !dangerAt(v, v.position[0], v.position[1]))
        return false;
    for (float radius : {15.0f, 30.0f, 45.0f, 60.0f, 75.0f}) {
        for (int step = 0; step < 256; step += 32) {
            const auto d = static_cast<std::uint8_t>(step);
            auto [ux, uy] = unitVector(d);
            const float x = v.position[0] + ux * radius, y = v.position[1] + uy * radius;
            if (dangerAt(v, x, y) || blockedAt(v, x, y) || !lineClearTo(v, false, false, x, y))
                continue;
            body.setActionHeld(false);
            body.setMoveInput(0x100 | d);
            aimCursor(v, body, d);
            return true;
        }
    }
    return false;
}

} // namespace qor::bot

#include "qorsdl/src/smoothing/move_predictor.h"

#include "client/world.h"
#include "qor/nav/nav_map.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qorsdl {
namespace {

constexpr double kTwoPi = 6.283185307179586;
// A cell's diagonal, and how near a wall on it the predicted walker comes.
constexpr double kDiagonal = 32.526911934581186;
constexpr double kWallMargin = 4.0;

float lengthOf(float x, float y) {
    return std::sqrt(x * x + y * y);
}

bool steadilyMoving(const MovePredictor::InputStep& u, const MovePredictor::InputStep* w) {
    if (u.moving == 0 || u.hold != 0 || w == nullptr || w->moving == 0)
        return false;
    const auto turn = static_cast<std::int8_t>(static_cast<std::uint8_t>(u.direction - w->direction));
    return std::abs(static_cast<int>(turn)) <= 7;
}

} // namespace

void MovePredictor::reset() {
    steps.clear();
    serverPositions.clear();
    startProbe = stopProbe = false;
    active = false;
    capped = false;
    slowCount = 0;
    offset = {};
}

bool MovePredictor::blocked(float x, float y) const {
    if (navMap == nullptr || !navMap->hasGrid() || !std::isfinite(x) || !std::isfinite(y))
        return false;
    const double cx = std::floor(static_cast<double>(x) / 23.0), cy = std::floor(static_cast<double>(y) / 23.0);
    // Off the navigation grid nothing is known to stand.
    if (cx < 0 || cy < 0 || cx >= qor::bot::NavMap::kSize || cy >= qor::bot::NavMap::kSize)
        return false;
    return navMap->walkBlocked(static_cast<int>(cx), static_cast<int>(cy));
}

bool MovePredictor::passable(Vec2 from, Vec2 to) const {
    if (navMap == nullptr || !navMap->hasGrid())
        return true;
    const float dx = to.x - from.x, dy = to.y - from.y;
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return !blocked(to.x, to.y) || blocked(from.x, from.y);
    const qor::bot::NavMap& nav = *navMap;
    constexpr int kSize = qor::bot::NavMap::kSize;
    // Cells far off the grid all count as one just off it.
    auto cellOf = [](float v) {
        return static_cast<int>(std::clamp(std::floor(static_cast<double>(v) / 23.0), -2.0, kSize + 1.0));
    };
    // Off the grid nothing is known to stand.
    auto isBlocked = [&](int x, int y) { return x >= 0 && y >= 0 && x < kSize && y < kSize && nav.walkBlocked(x, y); };
    auto wallCell = [&](int x, int y) {
        if (!isBlocked(x, y))
            return false;
        const std::uint8_t c = nav.cells[static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)];
        return (c & (qor::bot::Wall | qor::bot::Closed)) && !(c & (qor::bot::Obstacle | qor::bot::NoFloor));
    };
    // Whether the piece p -> q is held by the cell (x, y).
    auto heldIn = [&](int x, int y, Vec2 p, Vec2 q) {
        if (!isBlocked(x, y))
            return false;
        const bool main = wallCell(x, y) && (wallCell(x - 1, y - 1) || wallCell(x + 1, y + 1));
        const bool cross = wallCell(x, y) && (wallCell(x + 1, y - 1) || wallCell(x - 1, y + 1));
        if (!main && !cross) // blocked whole: it may be left, not entered
            return cellOf(q.x) == x && cellOf(q.y) == y && !(cellOf(p.x) == x && cellOf(p.y) == y);
        const double left = 23.0 * x, top = 23.0 * y;
        // Whether the piece comes nearer the diagonal from a to b than the
        // walker's margin (or crosses it) beside the diagonal: the walker is
        // a body, not a point, and never stands right on the line.
        auto crosses = [&](double ax, double ay, double bx, double by) {
            const double ux = (bx - ax) / kDiagonal, uy = (by - ay) / kDiagonal;
            auto side = [&](Vec2 v) { return ux * (v.y - ay) - uy * (v.x - ax); };
            const double sp = side(p);
            if (sp == 0)
                return false;
            const double dp = std::abs(sp), dq = sp > 0 ? side(q) : -side(q);
            if (!(dq < kWallMargin && dq < dp))
                return false;
            // Where the piece ends, along the diagonal: within its length
            // and the margin past its ends.
            const double along = ux * (q.x - ax) + uy * (q.y - ay);
            return along >= -kWallMargin && along <= kDiagonal + kWallMargin;
        };
        return (main && crosses(left, top, left + 23, top + 23)) || (cross && crosses(left + 23, top, left, top + 23));
    };
    // Pieces at most 8 long: each ends in the cell it starts in or in a
    // neighbouring one (diagonal neighbours included). Each is tested against
    // the cells round its end (a wall's margin reaches into the cells beside
    // it), and past a corner it may not slip between two blocked cells.
    const int parts = static_cast<int>(std::clamp(std::ceil(std::max(std::abs(dx), std::abs(dy)) / 8.0f), 1.0f, 64.0f));
    Vec2 p = from;
    for (int i = 1; i <= parts; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(parts);
        const Vec2 q = i == parts ? to : Vec2{from.x + dx * f, from.y + dy * f};
        const int px = cellOf(p.x), py = cellOf(p.y), qx = cellOf(q.x), qy = cellOf(q.y);
        if (px != qx && py != qy && isBlocked(qx, py) && isBlocked(px, qy))
            return false;
        for (int cy = qy - 1; cy <= qy + 1; ++cy)
            for (int cx = qx - 1; cx <= qx + 1; ++cx)
                if (heldIn(cx, cy, p, q))
                    return false;
        p = q;
    }
    return true;
}

MovePredictor::InputStep MovePredictor::simulate(const InputStep& s, const InputStep& in, std::uint32_t number,
                                                 float limit) const {
    InputStep n;
    n.number = number;
    n.moving = in.moving;
    n.direction = in.direction;
    n.hold = in.hold;
    bool far = false;
    if (in.targetValid) {
        n.targetValid = true;
        n.targetX = in.targetX;
        n.targetY = in.targetY;
        far = lengthOf(static_cast<float>(in.targetX) - s.position.x, static_cast<float>(in.targetY) - s.position.y) >
              100.0f;
    }
    Vec2 desired;
    if (in.moving != 0 && in.hold == 0) {
        n.running = s.running || far;
        const float speed = n.running ? runSpeed : runSpeed / 2;
        const float length = std::min(limit, speed);
        const double angle = in.direction * kTwoPi / 256.0;
        desired = {static_cast<float>(std::cos(angle)) * length, static_cast<float>(std::sin(angle)) * length};
    } else {
        n.running = in.moving != 0 ? (s.running || far) : false;
    }
    Vec2 d{desired.x - s.velocity.x, desired.y - s.velocity.y};
    const float len = lengthOf(d.x, d.y);
    if (len > 2) {
        d.x *= 2 / len;
        d.y *= 2 / len;
    }
    n.velocity = {s.velocity.x + d.x, s.velocity.y + d.y};
    n.position = {s.position.x + n.velocity.x, s.position.y + n.velocity.y};
    if (passable(s.position, n.position))
        return n;
    if (passable(s.position, {n.position.x, s.position.y})) {
        n.position.y = s.position.y;
        n.velocity.y = 0;
    } else if (passable(s.position, {s.position.x, n.position.y})) {
        n.position.x = s.position.x;
        n.velocity.x = 0;
    } else {
        n.position = s.position;
        n.velocity = {};
    }
    return n;
}

MovePredictor::InputStep* MovePredictor::stepNumbered(std::uint32_t number) {
    if (steps.empty())
        return nullptr;
    const std::uint32_t first = steps.front().number;
    if (number - first >= steps.size()) // before the history wraps round too
        return nullptr;
    return &steps[number - first];
}

void MovePredictor::addLatencySample(std::int64_t sample) {
    if (sample < 1 || sample > 24)
        return;
    latencySamples.push_back(static_cast<std::uint32_t>(sample));
    while (latencySamples.size() > kMaxLatencySamples)
        latencySamples.pop_front();
    std::vector<std::uint32_t> sorted(latencySamples.begin(), latencySamples.end());
    std::sort(sorted.begin(), sorted.end());
    latency = sorted[sorted.size() / 2];
}

void MovePredictor::update(const ClientFrame& client, double nowMs) {
    objectId = client.localId;
    const qor::client::Drawable* me = client.find(client.localId);
    const bool possible = enabled && client.inGame && me != nullptr && client.viewKnown && client.playerInPlay &&
                          std::abs(static_cast<std::int64_t>(client.viewX) - me->x) <= 4 &&
                          std::abs(static_cast<std::int64_t>(client.viewY) - me->y) <= 4 &&
                          (client.playerFlags & kStopFlags) == 0;
    if (!possible) {
        if (active)
            reset();
        lastFrameMs = nowMs;
        return;
    }
    navMap = client.navMap;
    const Vec2 held{static_cast<float>(client.viewX), static_cast<float>(client.viewY)};
    InputStep input;
    input.moving = client.moving;
    input.direction = client.direction;
    input.hold = client.hold;
    input.targetValid = client.targetValid;
    input.targetX = client.targetX;
    input.targetY = client.targetY;
    if (!active) {
        active = true;
        InputStep first = input;
        first.number = client.inputsSent;
        first.position = held;
        first.velocity = {};
        first.running = false;
        steps.assign(1, first);
        lastInput = client.inputsSent;
        predicted = held;
        lastUpdate = client.updateCounter;
        lastStepMs = lastFrameMs = nowMs;
        return;
    }
    // A client that sent a flood of inputs at once replays only what the
    // history can hold.
    std::uint32_t i = lastInput + 1;
    if (client.inputsSent - lastInput > kMaxSteps)
        i = client.inputsSent - static_cast<std::uint32_t>(kMaxSteps) + 1;
    for (; static_cast<std::int32_t>(client.inputsSent - i) >= 0; ++i) {
        const InputStep& newest = steps.back();
        if (input.moving != 0) {
            if (newest.moving == 0 && observedSpeed < 0.5f && !startProbe) {
                startProbe = true;
                startProbeInput = i;
            }
        } else if (newest.moving != 0 && observedSpeed > 2 && !stopProbe) {
            stopProbe = true;
            stopProbeInput = i;
            stopProbeSpeed = observedSpeed;
        }
        steps.push_back(simulate(newest, input, i, capped ? cap + 0.5f : 1e9f));
        while (steps.size() > kMaxSteps)
            steps.pop_front();
        if (lastStepMs < nowMs)
            inputIntervalMs += (std::clamp(nowMs - lastStepMs, 20.0, 50.0) - inputIntervalMs) * 0.1;
        lastStepMs = nowMs;
        lastInput = i;
    }
    lastInput = client.inputsSent;
    if (client.updateCounter != lastUpdate) {
        lastUpdate = client.updateCounter;
        serverUpdate(client.serverFrame, held);
    }
    const double m = std::clamp((nowMs - lastStepMs) / inputIntervalMs, 0.0, 1.0);
    const InputStep& l = steps.back();
    const InputStep& p = steps.size() > 1 ? steps[steps.size() - 2] : l;
    if (nowMs - lastFrameMs > 0) {
        const auto decay = static_cast<float>(std::exp(-(nowMs - lastFrameMs) / 60.0));
        offset.x *= decay;
        offset.y *= decay;
    }
    lastFrameMs = nowMs;
    const auto mf = static_cast<float>(m);
    predicted = {p.position.x + (l.position.x - p.position.x) * mf + offset.x,
                 p.position.y + (l.position.y - p.position.y) * mf + offset.y};
}

void MovePredictor::serverUpdate(std::uint32_t frame, Vec2 x) {
    if (!serverPositions.empty() && serverPositions.back().frame >= frame) {
        serverPositions.back().x = x.x;
        serverPositions.back().y = x.y;
    } else {
        serverPositions.push_back({frame, x.x, x.y});
    }
    while (serverPositions.size() > kMaxServerPositions)
        serverPositions.pop_front();
    auto speedBetween = [](const ServerPosition& a, const ServerPosition& b) {
        const std::uint32_t df = b.frame - a.frame;
        return lengthOf(b.x - a.x, b.y - a.y) / static_cast<float>(df == 0 ? 1 : df);
    };
    observedSpeed = serverPositions.size() >= 2
                        ? speedBetween(serverPositions[serverPositions.size() - 2], serverPositions.back())
                        : 0.0f;

    const std::uint32_t n = steps.back().number;
    if (startProbe && observedSpeed > 0.5f) {
        startProbe = false;
        addLatencySample(static_cast<std::int64_t>(n) - startProbeInput);
    }
    if (stopProbe && observedSpeed < 0.75f * stopProbeSpeed) {
        stopProbe = false;
        addLatencySample(static_cast<std::int64_t>(n) - stopProbeInput);
    }
    if (startProbe && n - startProbeInput > 24)
        startProbe = false;
    if (stopProbe && n - stopProbeInput > 24)
        stopProbe = false;

    InputStep* u = stepNumbered(n - latency);
    if (u == nullptr)
        u = &steps.front();
    const InputStep* w = stepNumbered(u->number - 4);
    const float expected = u->running ? runSpeed : runSpeed / 2;
    const bool steady = steadilyMoving(*u, w);
    if (!steady) {
        slowCount = 0;
        capped = false;
    } else if (observedSpeed < 0.3f * expected) {
        if (++slowCount >= 3) {
            capped = true;
            cap = observedSpeed;
        }
    } else {
        slowCount = 0;
        if (observedSpeed >= 0.6f * expected)
            capped = false;
    }

    if (steady && u->running && !capped && serverPositions.size() >= 5) {
        const std::size_t last = serverPositions.size() - 1;
        float sum = 0, most = 0, least = 1e30f;
        for (std::size_t k = last - 3; k <= last; ++k) {
            const float v = speedBetween(serverPositions[k - 1], serverPositions[k]);
            sum += v;
            most = std::max(most, v);
            least = std::min(least, v);
        }
        const float overall = speedBetween(serverPositions[last - 4], serverPositions[last]);
        const InputStep* before = stepNumbered(u->number - 8);
        if (4 * overall > 0.9f * sum && overall > 2 && most - least <= 4.5f && before != nullptr && before->running &&
            std::abs(overall - runSpeed) < 0.6f * runSpeed)
            runSpeed += (std::min(overall, kMaxRunSpeed) - runSpeed) * 0.1f;
    }

    const Vec2 g = steps.back().position;
    u->position = x;
    if (capped && serverPositions.size() >= 2) {
        const ServerPosition& a = serverPositions[serverPositions.size() - 2];
        const ServerPosition& b = serverPositions.back();
        const std::uint32_t df = b.frame - a.frame;
        const float f = static_cast<float>(df == 0 ? 1 : df);
        u->velocity = {(b.x - a.x) / f, (b.y - a.y) / f};
    }
    const std::size_t at = u->number - steps.front().number;
    for (std::size_t k = at + 1; k < steps.size(); ++k)
        steps[k] = simulate(steps[k - 1], steps[k], steps[k].number, capped ? cap + 0.5f : 1e9f);
    const Vec2 d{g.x - steps.back().position.x, g.y - steps.back().position.y};
    if (std::abs(d.x) <= 64 && std::abs(d.y) <= 64) {
        offset.x += d.x;
        offset.y += d.y;
    } else {
        offset = {};
    }
}

} // namespace qorsdl

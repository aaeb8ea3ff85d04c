#pragma once

// How units and missiles move, from their sightings frame by frame.

#include <cstdint>
#include <map>

namespace qor::bot {

struct MotionEntry {
    std::uint32_t lastSeen = 0;
    float x = 0, y = 0;
    float vx = 0, vy = 0; // units per frame, smoothed
    bool hasVelocity = false;
};

class MotionMemory {
public:
    std::map<std::uint16_t, MotionEntry> entries;

    void noteSighting(std::uint16_t id, std::uint32_t frame, float x, float y) {
        auto [it, added] = entries.try_emplace(id, MotionEntry{frame, x, y, 0, 0, false});
        if (added)
            return;
        MotionEntry& e = it->second;
        if (e.lastSeen >= frame)
            return;
        const std::uint32_t dt = frame - e.lastSeen;
        if (dt > 6) {
            e.vx = e.vy = 0;
            e.hasVelocity = false;
        } else {
            const float mx = (x - e.x) / static_cast<float>(dt), my = (y - e.y) / static_cast<float>(dt);
            if (!e.hasVelocity) {
                e.vx = mx;
                e.vy = my;
                e.hasVelocity = true;
            } else {
                e.vx = e.vx * 0.5f + mx * 0.5f;
                e.vy = e.vy * 0.5f + my * 0.5f;
            }
        }
        e.lastSeen = frame;
        e.x = x;
        e.y = y;
    }
    // Forgets the entries last seen more than `age` frames before `frame`.
    void forgetOlderThan(std::uint32_t frame, std::uint32_t age) {
        for (auto it = entries.begin(); it != entries.end();)
            it = frame - it->second.lastSeen > age ? entries.erase(it) : std::next(it);
    }
};

} // namespace qor::bot

#pragma once

// A world for creature AI tests: seams that record voices, sounds and script
// handlers, answer sight and the wall test from settable rules, and hold a
// small table of sound records; and creatures with a monster.bin record.

#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/creatures/ai_dependencies.h"
#include "server/creatures/ai_update.h"
#include "server/creatures/missile_touch.h"
#include "server/creatures/reactions.h"
#include "server/creatures/sensing.h"
#include "server/world/mode_hooks.h"

#include "qor/audio/sound_settings.h"
#include "qor/tables/monster_db.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qor::server::test {

class AiSeams : public SeamOverrides {
public:
    std::vector<int> voices;
    std::vector<std::uint32_t> sounds;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> handlerRuns; // {other, self}
    std::vector<std::pair<std::uint32_t, bool>> polygonRuns;
    // Wall test: true when clear. Sight: true when seen.
    std::function<bool(float, float, float, float)> clear;
    std::function<bool(const ServerObject&, const ServerObject&)> sees;

    bool traceRay(World&, std::uint32_t, float x0, float y0, float x1, float y1) override {
        return clear ? clear(x0, y0, x1, y1) : true;
    }
    bool canSee(World& w, const ServerObject& a, const ServerObject& b) override {
        if (sees)
            return sees(a, b);
        return traceRay(w, 9, a.x, a.y, b.x, b.y);
    }
    void playCreatureSound(World&, ServerObject&, int slot) override { voices.push_back(slot); }
    void playSound(World&, const ServerObject&, std::uint32_t sound) override { sounds.push_back(sound); }
    void runScriptHandler(Fight&, ScriptHandlerSlot&, std::uint32_t other, std::uint32_t self) override {
        handlerRuns.emplace_back(other, self);
    }
    void runPolygonHandler(Fight&, std::uint32_t polygon, bool monster, std::uint32_t) override {
        polygonRuns.emplace_back(polygon, monster);
    }
    std::size_t voiceCount(int slot) const {
        std::size_t n = 0;
        for (int v : voices)
            n += v == slot;
        return n;
    }
};

inline qor::things::ThingDb makeAiThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Ghoul", "MONSTER", {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 100", "EXTENT = CIRCLE 12"});
    b.addTypeOfClass("Mimic", "MONSTER", {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 100", "EXTENT = CIRCLE 12"});
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10", "HEALTH = 100"});
    b.addTypeOfClass("Arrow", "MISSILE", {"EXTENT = CENTER"});
    b.addTypeOfClass("MagicBolt", "MISSILE", {"SUBCLASS = MAGIC", "EXTENT = CENTER"});
    b.addTypeOfClass("Apple", "FOOD", {"EXTENT = CIRCLE 4"});
    b.addType("Plain");
    return b.parsed();
}

inline qor::things::MonsterRecord ghoulRecord() {
    qor::things::MonsterRecord r;
    r.name = "Ghoul";
    r.health = 100;
    r.speed = 64;
    r.meleeAttackRange = 30;
    r.meleeAttackDamage = 10;
    r.meleeAttackFrame = 2;
    r.meleeAttackMinDelay = 20;
    r.meleeAttackMaxDelay = 20;
    r.retreatRatio = 0;
    return r;
}

class AiWorld {
public:
    AiSeams seams;
    qor::things::ThingDb things = makeAiThings();
    qor::things::MonsterRecord record = ghoulRecord();
    Simulation sim{things, testOptions(1, &seams)};
    World& world = *sim.world;
    // The sound records creatures hear by (installed by useSounds).
    std::unique_ptr<qor::audio::SoundSettingTable> sounds = std::make_unique<qor::audio::SoundSettingTable>();

    void useSounds() { sim.world->soundTable = sounds->data(); }
    void setSound(std::uint32_t id, std::int32_t range, std::int32_t hearing) {
        (*sounds)[id].range = range;
        (*sounds)[id].hearing = hearing;
        (*sounds)[id].variants = 1;
    }

    Fight at(std::uint32_t frame) {
        world.frame = frame;
        return sim.fight(frame);
    }
    ServerObject& creature(float x, float y, std::string_view type = "Ghoul") {
        ServerObject& c = *world.createObject(things, type, x, y);
        MonsterData& m = c.monsterData.make();
        m.monsterRecord = &record;
        m.setUpDone = 1;
        c.prevX = c.x;
        c.prevY = c.y;
        c.health = c.maxHealth = 100;
        c.flags &= ~object_flag::NO_COLLIDE;
        world.updateGrid();
        return c;
    }
    ServerObject& object(std::string_view type, float x, float y) {
        ServerObject& o = *world.createObject(things, type, x, y);
        o.prevX = o.x;
        o.prevY = o.y;
        o.flags &= ~object_flag::NO_COLLIDE;
        world.updateGrid();
        return o;
    }
    ServerObject& player(float x, float y) {
        ServerObject& p = object("Hero", x, y);
        p.playerData.make();
        ++world.playerListRevision;
        p.health = p.maxHealth = 100;
        return p;
    }
    void place(ServerObject& o, float x, float y) {
        o.x = o.newX = o.frameStartX = x;
        o.y = o.newY = o.frameStartY = y;
        world.moveObject(o, nullptr, x, y);
    }
    // Sets the stack from the bottom; every entry counts as started.
    static void setStack(ServerObject& c, const std::vector<std::int32_t>& kinds) {
        MonsterData& m = *c.monsterData;
        std::int32_t i = 0;
        for (std::int32_t k : kinds) {
            m.stack[static_cast<std::size_t>(i)] = AiStackEntry{};
            m.stack[static_cast<std::size_t>(i)].kind = k;
            m.stack[static_cast<std::size_t>(i)].started = 1;
            ++i;
        }
        m.top = i - 1;
    }
    static std::vector<std::int32_t> stackOf(const ServerObject& c) {
        std::vector<std::int32_t> v;
        for (std::int32_t i = 0; i <= c.monsterData->top; ++i)
            v.push_back(c.monsterData->stack[static_cast<std::size_t>(i)].kind);
        return v;
    }
};

inline void setFloatA(AiStackEntry& e, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    e.setWordA(bits);
}

} // namespace qor::server::test

namespace qor::server::test {

// The wall test over the world's own wall cells, by steps of 2 units: the
// segment is clear when no step lands in a cell that holds a wall.
inline bool wallClear(const World& world, float x0, float y0, float x1, float y1) {
    const float dx = x1 - x0, dy = y1 - y0;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length < 100000.0f))
        return false;
    const int steps = static_cast<int>(length / 2.0f) + 1;
    for (int i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        const float x = x0 + dx * t, y = y0 + dy * t;
        if (x < 0 || y < 0 || x >= 256 * 23 || y >= 256 * 23)
            continue;
        if (world.wallCell(static_cast<int>(x / 23), static_cast<int>(y / 23)))
            return false;
    }
    return true;
}

} // namespace qor::server::test

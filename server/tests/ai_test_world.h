#pragma once

// A small world for the creature action tests: a map written by the map
// builder, seams that trace rays over its wall cells and record voices,
// pushes, shakes and casts, creatures with a monster record of the test's
// choosing, and a stepper that runs the top action's handler and moves the
// creature by its push velocity, so a handler can be watched on its own.

#include "server/creatures/ai_actions.h"
#include "server/rules/seam_overrides.h"
#include "server/world/monster_data.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include "testdata/map_builder.h"
#include "testdata/thing_db_builder.h"

#include "qor/tables/monster_db.h"
#include "qor/things/thing_db.h"

#include <cmath>
#include <cstring>
#include <list>
#include <random>
#include <string>
#include <vector>

namespace qor::server::action_test {

inline qor::things::ThingDb makeActionThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Ghoul", "MONSTER",
                     {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 12", "SPEED = 64"});
    b.addTypeOfClass("Ogre", "MONSTER",
                     {"SUBCLASS = LARGE_MONSTER", "HEALTH = 200", "EXTENT = CIRCLE 16", "SPEED = 64"});
    b.addTypeOfClass("Ghost", "MONSTER",
                     {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 10", "SPEED = 64"});
    b.addTypeOfClass("Mimic", "MONSTER", {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 12"});
    b.addTypeOfClass("CarnivorousPlant", "MONSTER", {"SUBCLASS = MEDIUM_MONSTER", "EXTENT = CIRCLE 12"});
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Barrel", "OBSTACLE", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Arrow", "MISSILE", {"SPEED = 32", "EXTENT = CENTER"});
    b.addTypeOfClass("Pebble", "MISSILE", {"EXTENT = CENTER"}); // never flies by itself
    b.addTypeOfClass("Apple", "FOOD", {"EXTENT = CIRCLE 4"});
    b.addFloor("Plain");
    // Floor kinds 1 to 6; kind 6 is the one walkers keep off.
    for (const char* name : {"Grass", "Dirt", "Sand", "Mud", "Tiles", "Water"})
        b.addFloor(name);
    b.addWall("Stone", 1, 20);
    return b.parsed();
}

inline float cellCentre(int c) {
    return static_cast<float>(c) * 23 + 11.5f;
}

// Seams over the map's wall cells: a ray is blocked by any wall record on
// its way (samples every unit), sight is that ray between the objects.
class AiSeams : public SeamOverrides {
public:
    std::vector<int> voices;
    struct Push {
        std::uint32_t id;
        float force;
    };
    std::vector<Push> pushes;
    struct Cast {
        int spell;
        std::uint32_t target;
    };
    std::vector<Cast> casts;
    std::vector<std::string> decisions;
    std::vector<float> foodRanges;
    ServerObject* food = nullptr;
    bool blind = false;

    bool traceRay(World& w, std::uint32_t, float x0, float y0, float x1, float y1) override {
        const float dx = x1 - x0, dy = y1 - y0;
        const float len = std::sqrt(dx * dx + dy * dy);
        if (!std::isfinite(len))
            return false;
        const int steps = static_cast<int>(std::min(len, 20000.0f)) + 1;
        for (int i = 0; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            const float x = x0 + dx * t, y = y0 + dy * t;
            if (x < 0 || y < 0)
                continue;
            if (w.wallCell(static_cast<int>(x / 23), static_cast<int>(y / 23)))
                return false;
        }
        return true;
    }
    bool canSee(World& w, const ServerObject& a, const ServerObject& b) override {
        return !blind && traceRay(w, 5, a.x, a.y, b.x, b.y);
    }
    void playCreatureSound(World&, ServerObject&, int slot) override { voices.push_back(slot); }
    void pushAway(World&, ServerObject& o, float, float, float force) override { pushes.push_back({o.id, force}); }
    bool aiCastPlan(Fight&, ServerObject&, int spell, ServerObject& target) override {
        casts.push_back({spell, target.id});
        return true;
    }
    bool aiCastProtection(Fight&, ServerObject&) override {
        decisions.emplace_back("protection");
        return false;
    }
    bool aiCastDisabling(Fight&, ServerObject&, ServerObject&) override {
        decisions.emplace_back("disabling");
        return false;
    }
    bool aiCastOffensive(Fight&, ServerObject&, ServerObject&) override {
        decisions.emplace_back("offensive");
        return false;
    }
    bool aiCastEscape(Fight&, ServerObject&) override {
        decisions.emplace_back("escape");
        return false;
    }
    ServerObject* findFood(World&, ServerObject&, float range) override {
        foodRanges.push_back(range);
        return food;
    }
    int count(int slot) const {
        int n = 0;
        for (int v : voices)
            n += v == slot;
        return n;
    }
};

struct AiWorld {
    qor::things::ThingDb things = makeActionThings();
    World world;
    std::minstd_rand rng{11};
    AiSeams seams;
    std::list<qor::things::MonsterRecord> records; // stable addresses

    explicit AiWorld(const qor::testdata::MapBuilder& map = {}, std::uint32_t gameFlags = 0x1800) {
        qor::testdata::MapBuilder b = map;
        b.writeEmptySections = true;
        world.readMapSections(b.build(), things, gameFlags, nullptr, nullptr, nullptr, 0, 100, {});
        world.flags = gameFlags;
        world.seams = &seams;
        world.rng = &rng;
        world.thingDb = &things;
    }
    AiWorld(const AiWorld&) = delete;

    Fight fight(std::uint32_t frame) {
        world.frame = frame;
        return Fight{world, rng, frame, &things};
    }

    qor::things::MonsterRecord& record(std::string name = "Ghoul") {
        records.emplace_back();
        records.back().name = std::move(name);
        records.back().runMultiplier = 2;
        return records.back();
    }

    ServerObject& creature(float x, float y, const qor::things::MonsterRecord* rec = nullptr,
                           std::string_view type = "Ghoul") {
        ServerObject& c = *world.createObject(things, type, x, y);
        c.monsterData.make();
        c.monsterData->monsterRecord = rec;
        c.monsterData->setUpDone = 1;
        c.health = c.maxHealth = 100;
        world.updateGrid();
        return c;
    }
    ServerObject& player(float x, float y) {
        ServerObject& p = *world.createObject(things, "Hero", x, y);
        p.playerData.make();
        ++world.playerListRevision;
        p.health = p.maxHealth = 100;
        world.updateGrid();
        return p;
    }
    ServerObject& object(std::string_view type, float x, float y) {
        ServerObject& o = *world.createObject(things, type, x, y);
        world.updateGrid();
        return o;
    }

    // The kinds on the stack, bottom first.
    // Screen shakes sent to clients.
    int shakes() const {
        int n = 0;
        for (const auto& m : world.clientMessages)
            n += !m.bytes.empty() && m.bytes[0] == 0x97;
        return n;
    }
    // A player far away whose view is centred on a point: it sees shakes there.
    ServerObject& watcher(float viewX, float viewY) {
        ServerObject& p = player(5000, 5000);
        p.playerData->viewX = viewX;
        p.playerData->viewY = viewY;
        return p;
    }

    static std::vector<std::int32_t> stack(const ServerObject& c) {
        std::vector<std::int32_t> out;
        for (std::int32_t i = 0; i <= c.monsterData->top; ++i)
            out.push_back(c.monsterData->stack[static_cast<std::size_t>(i)].kind);
        return out;
    }
    static const AiStackEntry& top(const ServerObject& c) {
        return c.monsterData->stack[static_cast<std::size_t>(c.monsterData->top)];
    }
    static float argX(const AiStackEntry& e) {
        float v;
        std::memcpy(&v, e.a.data(), 4);
        return v;
    }
    static float argY(const AiStackEntry& e) {
        float v;
        std::memcpy(&v, e.a.data() + 4, 4);
        return v;
    }

    // One frame of the creature: the time limits and waits, the top action's
    // handler, then its push velocity moves it and its wanted facing is taken.
    void step(std::uint32_t frame, ServerObject& c) {
        Fight f = fight(frame);
        MonsterData& m = *c.monsterData;
        c.prevX = c.x;
        c.prevY = c.y;
        c.pushX = c.pushY = 0;
        c.speed = c.baseSpeed;
        // Time limits prune what they guard.
        for (std::int32_t i = m.top; i >= 0; --i) {
            const AiStackEntry& e = m.stack[static_cast<std::size_t>(i)];
            if (e.kind == ai::DEPENDENCY_TIME && frame >= e.wordA()) {
                while (m.top > i)
                    aiPopAction(f, c);
                if (m.top == i)
                    aiPopAction(f, c);
                break;
            }
        }
        if (!top(c).started) {
            m.stack[static_cast<std::size_t>(m.top)].started = 1;
            if (top(c).kind == ai::ACTION_IDLE)
                m.stack[static_cast<std::size_t>(m.top)].setWordA(frame);
        }
        run(f, c);
        c.x += c.pushX;
        c.y += c.pushY;
        c.newX = c.frameStartX = c.x;
        c.newY = c.frameStartY = c.y;
        if (m.wantedDirection != -1) {
            c.facing = static_cast<std::uint16_t>(m.wantedDirection & 0xFF);
            m.wantedDirection = -1;
        }
        m.status &= ~monster_status::INJURED;
    }

    void run(Fight& f, ServerObject& c) {
        using namespace ai;
        const AiStackEntry& e = top(c);
        switch (e.kind) {
            case ACTION_IDLE:
                return aiIdle(f, c);
            case ACTION_GUARD:
                return aiGuard(f, c);
            case ACTION_ESCORT:
                return aiEscort(f, c);
            case ACTION_WAIT:
                if (f.frame >= e.wordA())
                    aiPopAction(f, c);
                return;
            case ACTION_MOVE_TO:
            case ACTION_FAR_MOVE_TO:
            case ACTION_MOVE_TO_HOME:
                return aiMoveTo(f, c);
            case ACTION_DODGE:
                return aiDodge(f, c);
            case ACTION_ROAM:
                return aiRoam(f, c);
            case ACTION_RANDOM_WALK:
                return aiRandomWalk(f, c);
            case ACTION_FACE_LOCATION:
                aiTurnTowards(f, c, argX(e), argY(e));
                return;
            case ACTION_FACE_OBJECT:
                if (ServerObject* o = f.world.objectById(e.wordA()))
                    aiTurnTowards(f, c, o->x, o->y);
                else
                    aiPopAction(f, c);
                return;
            case ACTION_FIGHT:
                return aiFight(f, c);
            case ACTION_MISSILE_ATTACK:
                return aiMissileAttack(f, c);
            case ACTION_RETREAT:
                return aiRetreat(f, c);
            case ACTION_FLEE:
                return aiFlee(f, c);
            case ACTION_RETREAT_TO_MASTER:
                return aiRetreatToMaster(f, c);
            default:
                return;
        }
    }
};

} // namespace qor::server::action_test

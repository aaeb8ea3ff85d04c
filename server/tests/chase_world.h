#pragma once

// The chasing world of the creature benchmark and of the world step's
// determinism test: a stock-size map of rooms (16 x 16 cells, doorways of
// three cells, every fourth doorway a door, a waypoint in each room linked to
// its neighbours), 32 players walking back and forth on scripted steering,
// 500 alert creatures near them, 500 items on the floor and 500 slow
// missiles. Header only: the benchmark and the test build the same world.

#include "server/tests/value_hash.h"
#include "server/world/monster_data.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

#include "testdata/map_builder.h"
#include "testdata/thing_db_builder.h"

#include "qor/audio/sound_settings.h"
#include "qor/tables/monster_db.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace qor::server::test {

struct ChaseWorld {
    static constexpr int cells = 256;
    static constexpr float cellSize = 23.0f;
    static constexpr int room = 16; // cells between walls

    static float centre(int c) { return static_cast<float>(c) * cellSize + 11.5f; }

    static qor::things::ThingDb types() {
        qor::testdata::ThingDbBuilder b;
        b.addTypeOfClass(
            "Ghoul", "MONSTER",
            {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 100", "EXTENT = CIRCLE 12", "COLLIDE = MonsterCollide"});
        b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10", "HEALTH = 100", "COLLIDE = PlayerCollide"});
        b.addTypeOfClass("Door", "DOOR", {"EXTENT = BOX 10 40"});
        b.addTypeOfClass("Potion", "FOOD", {"EXTENT = CIRCLE 4"});
        b.addTypeOfClass("Arrow", "MISSILE", {"SPEED = 32", "EXTENT = CENTER"});
        return b.parsed();
    }

    static qor::map::MapFile map() {
        qor::testdata::MapBuilder b;
        for (int line = 0; line < cells; line += room) {
            for (int i = 0; i < cells - 1; ++i) {
                const int inRoom = i % room;
                if (inRoom >= 7 && inRoom <= 9)
                    continue;
                b.addWall(static_cast<std::uint8_t>(line), static_cast<std::uint8_t>(i), 1);
                b.addWall(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(line), 0);
            }
        }
        std::uint32_t doorExtent = 1;
        for (int rx = 1; rx < cells / room; rx += 4)
            for (int ry = 0; ry < cells / room; ry += 4) {
                auto& door = b.addObject("Door", doorExtent++, centre(rx * room), centre(ry * room + 8));
                door.data = std::vector<std::uint8_t>(12, 0);
            }
        std::uint32_t id = 1;
        const int n = cells / room;
        for (int ry = 0; ry < n; ++ry)
            for (int rx = 0; rx < n; ++rx)
                b.addWaypoint(id++, centre(rx * room + 8), centre(ry * room + 8));
        for (int ry = 0; ry < n; ++ry)
            for (int rx = 0; rx < n; ++rx) {
                const auto at = static_cast<std::uint32_t>(ry * n + rx + 1);
                if (rx + 1 < n) {
                    b.linkWaypoints(at, at + 1);
                    b.linkWaypoints(at + 1, at);
                }
                if (ry + 1 < n) {
                    b.linkWaypoints(at, at + static_cast<std::uint32_t>(n));
                    b.linkWaypoints(at + static_cast<std::uint32_t>(n), at);
                }
            }
        return b.build();
    }

    qor::things::ThingDb things = types();
    qor::things::MonsterRecord record;
    std::unique_ptr<Simulation> sim;
    // Every sound is heard by creatures within 600 units.
    std::unique_ptr<qor::audio::SoundSettingTable> sounds = std::make_unique<qor::audio::SoundSettingTable>();
    // Looked up by id every frame: a body may leave the world.
    std::vector<std::uint32_t> playerIds, monsterIds;

    explicit ChaseWorld(const WorldSeams* seams) {
        record.name = "Ghoul";
        record.health = 100;
        record.speed = 64;
        record.runMultiplier = 1.3f;
        record.meleeAttackRange = 20;
        record.meleeAttackDamage = 1;
        record.meleeAttackFrame = 2;
        record.meleeAttackMinDelay = 30;
        record.meleeAttackMaxDelay = 45;
        Simulation::Options o;
        o.seams = seams;
        o.seed = 5;
        sim = std::make_unique<Simulation>(things, o);
        auto fresh = sim->makeWorld();
        fresh->readMapSections(map(), things, 0x1800, nullptr, nullptr, nullptr, 0, 0, {});
        sim->replaceWorld(std::move(fresh));
        World& w = *sim->world;
        for (qor::audio::SoundSetting& setting : *sounds) {
            setting.hearing = 1;
            setting.variants = 1;
        }
        w.soundTable = sounds->data();
        std::mt19937 r(11);
        const int n = cells / room;
        auto roomPoint = [&](int rx, int ry) {
            return std::pair{centre(rx * room + 2 + static_cast<int>(r() % 12)),
                             centre(ry * room + 2 + static_cast<int>(r() % 12))};
        };
        std::vector<ServerObject*> players;
        for (int i = 0; i < 32; ++i) {
            const int rx = 1 + static_cast<int>(r() % (n - 2)), ry = 1 + static_cast<int>(r() % (n - 2));
            auto [x, y] = roomPoint(rx, ry);
            ServerObject* p = w.createObject(things, "Hero", x, y);
            p->playerData.make();
            p->health = p->maxHealth = 100;
            players.push_back(p);
            playerIds.push_back(p->id);
        }
        ++w.playerListRevision;
        for (int i = 0; i < 500; ++i) {
            // Near a player: its room or a neighbouring one, so that it has
            // walls and doorways to go round.
            const ServerObject& target = *players[static_cast<std::size_t>(i) % players.size()];
            const int rx =
                std::clamp(static_cast<int>(target.x / cellSize) / room + static_cast<int>(r() % 3) - 1, 0, n - 1);
            const int ry =
                std::clamp(static_cast<int>(target.y / cellSize) / room + static_cast<int>(r() % 3) - 1, 0, n - 1);
            auto [x, y] = roomPoint(rx, ry);
            ServerObject* c = w.createObject(things, "Ghoul", x, y);
            MonsterData& m = c->monsterData.make();
            m.monsterRecord = &record;
            m.initialAction = ai::ACTION_GUARD;
            m.aggression = 0.83f;
            m.sightRange = 400;
            m.status |= monster_status::ALERT;
            m.hasAnimations = 1;
            m.animations[1] = {6, 1, 0};
            c->health = c->maxHealth = 100;
            c->speed = c->baseSpeed = 2.0f;
            c->updating = 1;
            monsterIds.push_back(c->id);
        }
        for (int i = 0; i < 500; ++i) {
            auto [x, y] = roomPoint(static_cast<int>(r() % n), static_cast<int>(r() % n));
            w.createObject(things, "Potion", x, y);
        }
        for (int i = 0; i < 500; ++i) {
            auto [x, y] = roomPoint(static_cast<int>(r() % n), static_cast<int>(r() % n));
            ServerObject* arrow = w.createObject(things, "Arrow", x, y);
            arrow->vx = (i % 2) ? 0.05f : -0.05f;
        }
        w.updateGrid();
    }

    // Players walk back and forth in their rooms and never fall; the frame's
    // sounds are taken away as the host does once clients have them.
    void steer() {
        World& w = *sim->world;
        w.soundEvents.clear();
        for (std::size_t i = 0; i < playerIds.size(); ++i) {
            ServerObject* found = w.objectById(playerIds[i]);
            if (!found)
                continue;
            ServerObject& p = *found;
            const bool out = ((w.frame + static_cast<std::uint32_t>(i) * 13) / 90) % 2 == 0;
            p.vx = out ? 1.2f : -1.2f;
            p.health = p.maxHealth;
            p.flags &= ~object_flag::DEAD;
        }
    }

    // A hash of every object's id, position and health, in id order.
    static std::uint64_t stateHash(const World& w) {
        ValueHash hash;
        auto mix = [&hash](std::uint64_t v) { hash.add(v); };
        for (const auto& [id, o] : w.objects) {
            std::uint32_t x = 0, y = 0;
            std::memcpy(&x, &o.x, 4);
            std::memcpy(&y, &o.y, 4);
            mix(id);
            mix((static_cast<std::uint64_t>(x) << 32) | y);
            mix(o.health);
        }
        mix(w.objects.size());
        return hash.h;
    }
};

} // namespace qor::server::test

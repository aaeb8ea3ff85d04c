// The bots' costs: a path across a 256 x 256 maze, the worst a map can ask
// (without links, and with one link, which turns the search to cost alone),
// with the allocations per call (target 0); and one bot frame, the view
// rebuilt from a busy client (31 players, 100 creatures, 60 items, 20
// missiles) and the player brain's think, with its allocations per steady
// frame (target 0 beyond the players' names); the same frame for each class
// brain.

#include "bench/heap_counter.h"
#include "bot/bot_body.h"
#include "bot/brain_factory.h"
#include "bot/item_kinds.h"
#include "bot/player_brain.h"
#include "bot/world_view.h"
#include "client/headless_client.h"
#include "qor/nav/nav_map.h"
#include "testdata/thing_db_builder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using qor::bot::NavMap;
using qor::bot::PathPoint;

// Walls in every other column, each open at the far end from the last: the
// only way through winds over the whole grid.
NavMap maze() {
    NavMap nav;
    nav.setCellBits(0, 0, 0, true);
    for (int x = 1; x < 256; x += 2) {
        const int gap = (x / 2) % 2 == 0 ? 255 : 0;
        for (int y = 0; y < 256; ++y) {
            if (y != gap)
                nav.setWall(x, y, true);
        }
    }
    return nav;
}

void pathAcrossMaze(benchmark::State& state, bool withLink) {
    NavMap nav = maze();
    if (withLink)
        nav.links.push_back({2 * 23 + 11, 0 * 23 + 11, 2 * 23 + 11, 200 * 23 + 11, 5, 150, 1});
    const PathPoint from{11, 11}, to{254 * 23 + 11, 128 * 23 + 11};
    std::vector<PathPoint> path;
    bool reached = false;
    nav.findPath(from, to, nullptr, &reached, path); // grids and storage warmed
    const std::uint64_t before = qor::bench::allocationCount();
    std::uint64_t calls = 0;
    for (auto _ : state) {
        nav.findPath(from, to, nullptr, &reached, path);
        benchmark::DoNotOptimize(path.data());
        ++calls;
    }
    state.counters["allocs_per_call"] =
        static_cast<double>(qor::bench::allocationCount() - before) / static_cast<double>(calls);
    state.counters["waypoints"] = static_cast<double>(path.size());
    state.counters["reached"] = reached;
}

void BM_FindPathMaze(benchmark::State& state) {
    pathAcrossMaze(state, false);
}
void BM_FindPathMazeWithLink(benchmark::State& state) {
    pathAcrossMaze(state, true);
}
BENCHMARK(BM_FindPathMaze)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindPathMazeWithLink)->Unit(benchmark::kMillisecond);

class NullBody : public qor::bot::BotBody {
public:
    void setMoveInput(int) override {}
    void setFacing(int) override {}
    void setCursor(int, int) override {}
    void setActionHeld(bool) override {}
    void pressRespawn() override {}
    void pressJump() override {}
    void tryAbility(int) override {}
    void trySpell(const std::uint32_t*, std::size_t, std::uint8_t) override {}
    void tryGet(int) override {}
    void tryUse(int) override {}
    void tryEquip(int) override {}
    void sendText(std::string_view, int) override {}
    void sendSocial() override {}
    void joinTeam(int) override {}
    void sendServerCommand() override {}
};

// One frame of a bot of the class (none: the player brain alone) in a busy
// view.
void busyFrame(benchmark::State& state, int playerClass) {
    static const qor::things::ThingDb things = [] {
        qor::testdata::ThingDbBuilder b;
        b.addTypeOfClass("NewPlayer", "PLAYER");
        b.addTypeOfClass("Ghoul", "MONSTER");
        b.addTypeOfClass("RedPotion", "FOOD", {"SUBCLASS = HEALTH_POTION"});
        b.addTypeOfClass("Arrow", "MISSILE");
        for (std::uint32_t spell : {4u, 5u, 12u, 16u, 27u, 29u, 41u, 50u, 52u, 60u, 72u, 74u}) {
            qor::things::SpellRecord& r = b.addSpell(spell, 20);
            r.flags = 1u << 24;
        }
        return b.parsed();
    }();
    qor::bot::ItemKinds kinds;
    qor::bot::makeItemKinds(kinds, things, nullptr, nullptr);
    qor::client::PlayerProfile profile;
    profile.name = "[BOT] Perrin";
    qor::client::HeadlessClient client(profile, &things, "", "");
    client.state = qor::client::ClientState::InGame;
    client.navMap.setCellBits(0, 0, 0, true);
    auto& world = client.world;
    world.localId = 1;
    world.currentFrame = 1000;
    std::uint16_t id = 1;
    auto place = [&](std::uint16_t type, int x, int y) {
        auto& d = world.drawables[id];
        d.id = id;
        d.type = type;
        d.x = d.prevX = x;
        d.y = d.prevY = y;
        return id++;
    };
    for (int i = 0; i < 32; ++i) {
        const std::uint16_t p = place(1, 1000 + 20 * i, 1000);
        world.players[p].id = p;
        world.players[p].name = "Player number " + std::to_string(i) + " with a long name";
        world.players[p].team = 1 + i % 2;
    }
    for (int i = 0; i < 100; ++i)
        place(2, 600 + 7 * i, 1400);
    for (int i = 0; i < 60; ++i)
        place(3, 1600 + 9 * i, 700);
    for (int i = 0; i < 20; ++i)
        place(4, 1200, 600 + 11 * i);
    world.health = 100;
    world.maxHealth = 100;
    world.mana = world.maxMana = 150;
    world.players[1].playerClass = static_cast<std::uint8_t>(playerClass < 0 ? 0 : playerClass);
    qor::bot::WorldView view;
    qor::bot::ClassSpellCache cache;
    std::unique_ptr<qor::bot::Brain> brain =
        playerClass < 0 ? std::make_unique<qor::bot::PlayerBrain>(5, qor::bot::mediumSettings())
                        : qor::bot::makeBrain(static_cast<std::uint8_t>(playerClass), 5, 3, qor::bot::mediumSettings());
    NullBody body;
    for (int warm = 0; warm < 60; ++warm) {
        view.refresh(client, kinds, cache);
        brain->think(view, body);
        ++world.currentFrame;
    }
    const std::uint64_t before = qor::bench::allocationCount();
    std::uint64_t frames = 0;
    for (auto _ : state) {
        view.refresh(client, kinds, cache);
        brain->think(view, body);
        ++world.currentFrame;
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(qor::bench::allocationCount() - before) / static_cast<double>(frames);
    state.counters["players"] = static_cast<double>(view.players.size());
    state.counters["creatures"] = static_cast<double>(view.creatures.size());
}

void BM_BotFrameBusyView(benchmark::State& state) {
    busyFrame(state, -1);
}
BENCHMARK(BM_BotFrameBusyView)->Unit(benchmark::kMicrosecond);

// 0 warrior, 1 wizard, 2 conjurer.
void BM_ClassBrainBusyView(benchmark::State& state) {
    busyFrame(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_ClassBrainBusyView)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace

// The session's unpublished edits over the game's map, once a frame, on the
// front end over the fixture game folder's data: a frame in which nothing
// changed (target under 1 us), and the frame after one change of the
// session's working copy on a 256 x 256 map with 2,000 objects (target under
// 16 ms), where the difference and the overlay are worked out again and the
// map view takes the overlay. The session client is in step with a host
// whose working copy started as the shown map; each change is another
// member's wall, committed by the host, placed and erased in turn (its
// reading is not timed).
#include "mapedit/document/read_document.h"
#include "mapedit/edits/edit_codec.h"
#include "mapedit/session/session_document.h"
#include "mapedit/session/session_messages.h"
#include "mapedit/session/session_packets.h"
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/data_loading.h"
#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/pending_edits.h"
#include "qorsdl/src/map_view/map_view.h"

#include "qor/crypto/key_table_locator.h"
#include "testdata/fixture_game.h"
#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>
#include "bench/quiet_app_environment.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using qor::mapedit::SessionKind;
using Bytes = std::vector<std::uint8_t>;

// Floor on every pair of cells but the corner one (127, 127), whose stored
// word would end the list; walls in diagonal rows; 2,000 barrels and crates.
qor::map::MapFile fullMap() {
    qor::testdata::MapBuilder b;
    b.writeEmptySections = true;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            if (x != 127 || y != 127)
                b.addFloor(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                           static_cast<std::uint8_t>((x + y) % 2));
    for (int y = 0; y < 255; y += 8)
        for (int x = y % 2; x <= 254; x += 4)
            b.addWall(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
    for (std::uint32_t i = 0; i < 2000; ++i)
        b.addObject(i % 2 ? "Crate" : "Barrel", i + 1, 100 + static_cast<float>((i * 7919) % 5600),
                    100 + static_cast<float>((i * 104729) % 5600))
            .version = 60;
    return b.build();
}

struct Frame {
    qor::testdata::TempFolder game{"qor-pending-bench"};
    qor::testdata::TempFolder user{"qor-pending-bench-user"};
    SDL_Surface* surface = nullptr;
    qorsdl::App app;
    std::uint32_t counter = 0;
    std::uint32_t sequence = 0;
    bool wallPlaced = false;

    Frame() {
        setQuietAppEnvironment(user.path());
        qor::testdata::writeFixtureGame(game.path());
        surface = SDL_CreateSurface(1024, 768, SDL_PIXELFORMAT_RGBA32);
        app.process.renderer = SDL_CreateSoftwareRenderer(surface);
        app.process.gameDir = game.path();
        qor::loadStockKeyTable(game.path(), user.path(), [](const std::string&) {});
        qorsdl::loadStartData(app, qorsdl::LaunchOptions{});
        qorsdl::startLiveSession(app, "127.0.0.1:9");
        if (!app.game.session || !app.editing.sessionClient || !app.process.thingArt)
            throw std::runtime_error("pending edits bench: no live game");
        app.process.shownMap = fullMap();
        app.process.mapView = std::make_unique<qorsdl::MapView>(app.process.shownMap, app.process.things,
                                                                *app.process.thingArt, app.process.modifiers, 1);
        const qor::mapedit::MapDocument doc = qor::mapedit::readDocument(app.process.shownMap, app.process.things);
        say(SessionKind::Hello, qor::mapedit::encodeSessionHello({0, 1, true, 0, 2, "Full"}));
        app.editing.sessionClient->join();
        say(SessionKind::Base,
            qor::mapedit::encodeSessionBase({1, qor::mapedit::encodeSessionDocument(doc, app.process.things)}));
        say(SessionKind::LockList, qor::mapedit::encodeLockTable({}));
        say(SessionKind::Sequence, qor::mapedit::encodeSessionU32(0));
        say(SessionKind::Role, qor::mapedit::encodeSessionRole({2, {}}));
        if (!app.editing.sessionClient->inStep())
            throw std::runtime_error("pending edits bench: the session client is not in step");
        // The loaded map read once, as for every new map.
        qorsdl::showPendingEdits(app.editing);
    }
    ~Frame() {
        app.editing.sessionClient.reset();
        app.process.mapView.reset();
        app.game.session.reset();
        app.process.sprites.reset();
        app.process.font.reset();
        SDL_DestroyRenderer(app.process.renderer);
        app.process.renderer = nullptr;
        SDL_DestroySurface(surface);
    }
    void say(SessionKind kind, const Bytes& payload) {
        for (const Bytes& p :
             qor::mapedit::sessionPackets(static_cast<std::uint8_t>(kind), payload.data(), payload.size(), counter))
            app.editing.sessionClient->readMessages(p);
    }
    void toggleWall() {
        wallPlaced = !wallPlaced;
        qor::mapedit::WallChange change;
        change.cell = {101, 101};
        if (wallPlaced) {
            qor::mapedit::WallState state;
            state.wall.x = 101;
            state.wall.y = 101;
            change.state = state;
        }
        const qor::mapedit::Edit edit{"Wall", {qor::mapedit::WallsOp{{change}}}};
        say(SessionKind::Committed, qor::mapedit::encodeSessionCommitted(
                                        {++sequence, 7, 0, false, qor::mapedit::encodeEdit(edit, app.process.things)}));
    }
};

Frame& frame() {
    static Frame f;
    return f;
}

void BM_ShowPendingEditsUnchangedFrame(benchmark::State& state) {
    Frame& f = frame();
    f.toggleWall();
    qorsdl::showPendingEdits(f.app.editing);
    for (auto _ : state)
        qorsdl::showPendingEdits(f.app.editing);
    state.counters["overlay"] = f.app.process.mapView->showsPending() ? 1 : 0;
}
BENCHMARK(BM_ShowPendingEditsUnchangedFrame)->Unit(benchmark::kNanosecond);

void BM_ShowPendingEditsAfterOneChange(benchmark::State& state) {
    Frame& f = frame();
    for (auto _ : state) {
        state.PauseTiming();
        f.toggleWall();
        state.ResumeTiming();
        qorsdl::showPendingEdits(f.app.editing);
    }
    state.counters["tiles"] = 2 * 128 * 128 - 2;
    state.counters["walls"] = static_cast<double>(f.app.editing.sessionClient->shown().walls.size());
    state.counters["objects"] = static_cast<double>(f.app.editing.sessionClient->shown().objects.size());
}
BENCHMARK(BM_ShowPendingEditsAfterOneChange)->Unit(benchmark::kMillisecond);

} // namespace

// The fixture game's room holds its player in a live game hosted as the
// command line hosts it: the right button held toward a wall, into a corner
// and at a barrel, the unit stops there, on the host, in the client's
// replica and in the predicted view the camera follows.
#include "qor/core/program_log.h"
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/callbacks.h"
#include "qorsdl/src/app/data_loading.h"
#include "qorsdl/src/app/game_tests.h"
#include "qorsdl/src/app/host_start.h"
#include "qorsdl/src/app/hosting_services.h"
#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/tests/app_test_support.h"
#include "qorsdl/src/console/bindings.h"

#include "server/motion/wall_grid.h"
#include "server/world/handler_atom.h"
#include "server/world/world.h"

#include "qor/crypto/key_table_locator.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace qorsdl {
namespace {

using namespace std::chrono_literals;

struct Point {
    float x = 0, y = 0;
};

float distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

class FixtureWallsTest : public ::testing::Test {
public:
    FixtureWallsTest() {
        app.process.gameDir = game.path();
        qor::loadStockKeyTable(game.path(), cache.path(), [](const std::string&) {});
        loadHostTables(app.process);
        app.process.config = std::make_unique<qor::config::Config>(*qor::config::loadConfig(game.path(), nullptr));
        app.process.bindings = std::make_unique<Bindings>(*app.process.config);
        // The local player's movement predicted, so that the view drawn runs
        // ahead of the host's positions.
        app.game.predictMovement = true;
        app.process.testPoint = {512, 384};
    }
    ~FixtureWallsTest() override {
        app.game.session.reset();
        if (app.game.localHost)
            LocalHost::finish(app.game.localHost);
        app.game.localHost.reset();
        LocalHost::shutdown(0);
        qor::setProgramLog({});
    }

    // Hosts the map as "--host <map>" (or "--solo") does and waits for the
    // player's place.
    void host(const std::string& map, bool solo = false) {
        LaunchOptions o;
        o.hostSettings.emplace();
        o.hostSettings->map = map;
        o.hostSettings->solo = solo;
        o.hostSettings->port = 0;
        o.hostSettings->loopbackOnly = true;
        ASSERT_EQ(startHosting(app, o), SDL_APP_CONTINUE);
        ASSERT_TRUE(app.game.localHost && app.game.session);
        ASSERT_TRUE(framesFor(8000ms, [&] { return app.game.session->client.localPositionKnown; }));
        start = unit();
    }

    // One frame of the program's game work.
    void frame() {
        LocalHost::poll();
        pollHosting(app.game);
        ASSERT_EQ(liveGameStep(app), SDL_APP_CONTINUE);
        std::this_thread::sleep_for(5ms);
    }
    // Frames for the span (or until `done`), each followed by `each`.
    template <class Done>
    bool framesFor(std::chrono::milliseconds span, Done done, const std::function<void()>& each = {}) {
        const auto until = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < until) {
            if (done())
                return true;
            frame();
            if (each)
                each();
        }
        return done();
    }
    void button(bool down) {
        SDL_Event e{};
        e.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
        e.button.button = SDL_BUTTON_RIGHT;
        e.button.down = down;
        e.button.x = app.process.testPoint->at(0);
        e.button.y = app.process.testPoint->at(1);
        appEvent(&app, &e);
    }
    // The pointer on the screen point that shows the world point.
    void pointAt(Point world) {
        const float z = app.process.zoom;
        app.process.testPoint = std::array<float, 2>{
            (world.x - app.process.camera[0]) * z + static_cast<float>(app.process.screenWidth) / 2,
            (world.y - app.process.camera[1]) * z + static_cast<float>(app.process.screenHeight) / 2};
    }

    // The host's player unit.
    Point unit() {
        return app.game.localHost->withGame([](qor::server::GameHost& g) {
            for (const auto& [id, o] : g.world().objects)
                if (o.playerData)
                    return Point{o.x, o.y};
            return Point{};
        });
    }
    Point objectOfType(std::string_view type) {
        return app.game.localHost->withGame([&](qor::server::GameHost& g) {
            for (const auto& [id, o] : g.world().objects)
                if (qor::server::atomName(o.typeAtom) == type)
                    return Point{o.x, o.y};
            return Point{};
        });
    }
    // Where a line from the start toward the point first meets a wall
    // (doors count, as they do for walkers); none when it meets none.
    std::optional<Point> wallToward(Point to) {
        return app.game.localHost->withGame([&](qor::server::GameHost& g) -> std::optional<Point> {
            qor::server::RayHit hit;
            if (g.world().traceRay(1, &hit, start.x, start.y, to.x, to.y))
                return std::nullopt;
            return Point{hit.x, hit.y};
        });
    }
    // Whether the point lies in the start's room: no wall between them.
    bool inRoom(Point p) {
        return app.game.localHost->withGame(
            [&](qor::server::GameHost& g) { return g.world().traceRay(1, nullptr, start.x, start.y, p.x, p.y); });
    }

    // Every frame: the host's unit, the replica's player and the predicted
    // view are all in the room.
    void checkInRoom() {
        const auto& client = app.game.session->client;
        const Point host = unit();
        const Point replica{static_cast<float>(client.localX), static_cast<float>(client.localY)};
        // The camera lands on whole pixels: a view right at the wall may round
        // onto its line, so it is taken a pixel nearer the start.
        const float away = distance(start, {app.process.camera[0], app.process.camera[1]});
        const float pull = away > 1 ? (away - 1) / away : 0;
        const Point view{start.x + (app.process.camera[0] - start.x) * pull,
                         start.y + (app.process.camera[1] - start.y) * pull};
        EXPECT_TRUE(inRoom(host)) << "host unit at " << host.x << "," << host.y;
        EXPECT_TRUE(inRoom(replica)) << "replica at " << replica.x << "," << replica.y;
        EXPECT_TRUE(inRoom(view)) << "view at " << view.x << "," << view.y;
        if (app.game.smoothing && app.game.smoothing->predictor.active) {
            ++predictedFrames;
            const Point p{app.game.smoothing->predictor.predicted.x, app.game.smoothing->predictor.predicted.y};
            EXPECT_TRUE(inRoom(p)) << "predicted at " << p.x << "," << p.y;
        }
    }

    test::FixtureFolder game;
    qor::testdata::TempFolder cache{"qor-keys"};
    test::LogLines log;
    App app;
    Point start;
    int predictedFrames = 0;
};

// On Estate, a room of the same walls with nothing inside between the start
// and them (the solo maps have a wall of their own in the room).
TEST_F(FixtureWallsTest, HeldTowardAWallACornerAndABarrelThePlayerStopsThere) {
    host("Estate");
    if (HasFatalFailure())
        return;
    auto held = [&](Point target, std::chrono::milliseconds span) {
        button(true);
        framesFor(
            span, [] { return false; },
            [&] {
                pointAt(target);
                checkInRoom();
            });
        button(false);
    };

    // Up and to the right, square onto the room's upper-right wall: it stops
    // on the near side of it, within a body's width of where it meets it.
    const Point beyondSide{start.x + 600, start.y - 600};
    const auto side = wallToward(beyondSide);
    ASSERT_TRUE(side) << "no wall up and to the right of the start";
    const float sideDistance = distance(start, *side);
    const auto towardSide = [&] {
        const Point u = unit();
        return distance(start, u) - sideDistance;
    };
    // The pointer is kept on a map point beyond the wall.
    held(beyondSide, 2000ms);
    EXPECT_LT(towardSide(), 0.0f);
    EXPECT_GT(towardSide(), -25.0f) << "stopped short of the wall";

    // Along it into the room's right corner.
    const auto corner = wallToward({start.x + 900, start.y});
    ASSERT_TRUE(corner);
    held({corner->x + 300, corner->y}, 2000ms);
    const Point atCorner = unit();
    EXPECT_LT(atCorner.x, corner->x);
    EXPECT_LT(distance(atCorner, *corner), 40.0f) << "not in the corner: " << atCorner.x << "," << atCorner.y;

    // At a barrel, the pointer kept on it: the unit stops against it and
    // never walks into it.
    const Point barrel = objectOfType("Barrel");
    ASSERT_GT(barrel.x, 0.0f);
    float nearest = 1e9f;
    button(true);
    framesFor(
        4000ms, [] { return false; },
        [&] {
            pointAt(barrel);
            checkInRoom();
            nearest = std::min(nearest, distance(unit(), barrel));
        });
    button(false);
    // A body of 10 against a barrel of 8, pressed in a little by the walk.
    EXPECT_GT(nearest, 12.0f);
    EXPECT_LT(distance(unit(), barrel), 30.0f) << "never reached the barrel";
    EXPECT_GT(predictedFrames, 30);
}

// "--solo --hold-move" with the pointer held up and to the right: a second
// and a half into the game the right button goes down and stays down, the player
// walks into the upper-right wall and stops there, and where it is is
// logged once a second.
TEST_F(FixtureWallsTest, TheHoldMoveSwitchWalksIntoTheWallAndLogsWhereThePlayerIs) {
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_EVENTS));
    app.process.options.testPlayer = true;
    app.process.options.holdMove = true;
    // Up and to the right of the middle of the 1024 x 768 screen, square
    // onto the room's upper-right wall.
    app.process.testPoint = {712, 184};
    host("War01a", true);
    if (HasFatalFailure())
        return;
    const auto side = wallToward({start.x + 600, start.y - 600});
    ASSERT_TRUE(side);
    auto logged = [&] {
        return std::count_if(log.lines.begin(), log.lines.end(),
                             [](const std::string& l) { return l.rfind("hold-move: at ", 0) == 0; });
    };
    framesFor(
        8000ms, [&] { return logged() >= 2; },
        [&] {
            runGameTests(app.game);
            SDL_Event e;
            while (SDL_PollEvent(&e))
                appEvent(&app, &e);
            checkInRoom();
        });
    EXPECT_GE(logged(), 2);
    EXPECT_TRUE(app.game.moving);
    // Against the wall: within a body's width of it, on the near side.
    const float toWall = distance(start, *side) - distance(start, unit());
    EXPECT_GT(toWall, 0.0f);
    EXPECT_LT(toWall, 25.0f);
    // The last line names the replica's place.
    const auto& client = app.game.session->client;
    const std::string last = *std::find_if(log.lines.rbegin(), log.lines.rend(),
                                           [](const std::string& l) { return l.rfind("hold-move: at ", 0) == 0; });
    EXPECT_EQ(last.rfind(fmt::format("hold-move: at {},{} ", client.localX, client.localY), 0), 0u) << last;
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

} // namespace
} // namespace qorsdl

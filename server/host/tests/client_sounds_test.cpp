// What the host's clients hear: several clients in a game, frames of crowded
// sounds round the players and on the corners of tagged polygons, sounds of
// the players themselves, of a team and for one player; every datagram each
// client is sent, and where the polygon test's ray turn ends, held to the
// figures the host gave when it chose each client's sounds at its own turn.

#include "server/host/tests/host_fixture.h"

#include "server/world/world_sounds.h"

#include "qor/net/update_stream.h"

#include <optional>

#include <random>

namespace qor::server::test {
namespace {

std::uint64_t fold(std::uint64_t h, std::uint64_t v) {
    return (h ^ v) * 0x100000001B3ull;
}

class ClientSoundsTest : public HostTest {
protected:
    ClientSoundsTest() {
        struct Sound {
            const char* name;
            std::int16_t range;
            std::int8_t limit;
        };
        // Reaches of 150 to 1,500 units; some without limit, some capped.
        const Sound sounds[] = {{"LevelUp", 40, 0},       {"BigBell", 100, 0},   {"SecretFound", 30, 2},
                                {"HarpoonBroken", 60, 3}, {"AwardGuide", 20, 1}, {"PunchMissing", 10, 0}};
        for (const Sound& s : sounds) {
            qor::things::SoundRecord& r = things.sounds.emplace_back();
            r.name = s.name;
            r.samples = {"a"};
            r.range = s.range;
            r.maxInstances = s.limit;
        }
        things.buildIndex();
    }

    // Four tagged polygons round the player starts, one of them holding both.
    void addPolygons() {
        World& w = host->world();
        for (int p = 0; p < 4; ++p) {
            MapPolygon poly;
            const std::int32_t x0 = 250 + 90 * p, y0 = 250 + 60 * p;
            poly.points = {{x0, y0}, {x0 + 300, y0 + 40}, {x0 + 240, y0 + 260}, {x0 + 20, y0 + 190}};
            poly.minX = x0;
            poly.minY = y0;
            poly.maxX = x0 + 300;
            poly.maxY = y0 + 260;
            poly.minimapGroup = static_cast<std::uint8_t>(p + 1);
            w.polygons.push_back(poly);
        }
    }

    // 40 scripted frames; with `hooked`, the host has a hook that sees each
    // object shown (it does nothing).
    void playAndCheck(bool hooked);
};

void ClientSoundsTest::playAndCheck(bool hooked) {
    start();
    if (hooked)
        host->options.onObjectShown = [](GameHost&, std::uint8_t, ServerObject&) {};
    std::vector<TestClient*> players;
    for (const char16_t* name : {u"Alice", u"Bob", u"Carol", u"Dave", u"Erin"}) {
        TestClient& c = join(name);
        arrive(c);
        players.push_back(&c);
    }
    TestClient& joining = join(u"Frank"); // never arrives: no frames, no sounds
    addPolygons();
    World& w = host->world();
    std::vector<ServerObject*> units;
    for (TestClient* c : players) {
        ServerObject* unit = host->playerObject(hosted(*c)->peer);
        ASSERT_NE(unit, nullptr);
        units.push_back(unit);
        unit->team = static_cast<std::uint8_t>(units.size() % 3);
    }
    for (TestClient* c : players)
        c->payloads.clear();
    joining.payloads.clear();
    w.polygonRayTurn = 0;

    std::minstd_rand rng(41);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const char* names[] = {"LevelUp", "BigBell", "SecretFound", "HarpoonBroken", "AwardGuide", "PunchMissing"};
    std::uint64_t turnHash = 0xCBF29CE484222325ull;
    for (int frame = 0; frame < 40; ++frame) {
        // The players wander over the polygons, so that their views and
        // region tags change from frame to frame.
        for (ServerObject* unit : units)
            if (pick(3) == 0)
                w.placeObject(*unit, w.frame, uniform(200, 700), uniform(200, 650));
        for (int i = 0; i < 120; ++i) {
            const char* name = names[pick(6)];
            const int where = pick(10);
            const auto mode = static_cast<std::uint8_t>(pick(8) == 0 ? 1 + pick(2) : 0);
            const std::uint32_t value =
                mode == 1 ? static_cast<std::uint32_t>(pick(3)) : units[static_cast<std::size_t>(pick(5))]->id;
            if (where < 2) {
                // Made by a player: heard where the player stands, tagged as it is.
                w.playSoundNamed(name, *units[static_cast<std::size_t>(pick(5))], mode, value);
            } else if (where < 4) {
                const MapPolygon& poly = w.polygons[static_cast<std::size_t>(pick(4))];
                const auto& corner = poly.points[static_cast<std::size_t>(pick(4))];
                w.playSoundNamedAt(name, mode, value, static_cast<float>(corner.x), static_cast<float>(corner.y));
            } else {
                w.playSoundNamedAt(name, mode, value, uniform(0, 1200), uniform(0, 1200));
            }
        }
        turn();
        turnHash = fold(turnHash, w.polygonRayTurn);
    }

    std::vector<std::uint64_t> hashes;
    std::size_t bytes = 0;
    for (TestClient* c : players) {
        std::uint64_t h = 0xCBF29CE484222325ull;
        for (const Bytes& p : c->payloads) {
            for (std::uint8_t b : p)
                h = fold(h, b);
            h = fold(h, 0x100);
        }
        hashes.push_back(h);
        for (const Bytes& p : c->payloads)
            bytes += p.size();
    }
    // The sounds ride in the frame's datagram, behind its update stream: a
    // frame without them is some 20 bytes, these are crowded.
    EXPECT_GT(bytes, 5u * 40u * 80u);
    for (const Bytes& p : joining.payloads) // a timestamp a frame and no sounds
        EXPECT_TRUE(p.empty() || p[0] != 0x27 || p.size() == 3);
    const std::vector<std::uint64_t> recorded{8172258553547955736ull, 17140668157084032475ull, 16384516590620336230ull,
                                              16584080072396482787ull, 11377368597449180305ull};
    EXPECT_EQ(hashes, recorded);
    EXPECT_EQ(turnHash, 4673555409012484841ull);
}

TEST_F(ClientSoundsTest, EveryClientGetsTheDatagramsItGotWhenChosenOneByOne) {
    playAndCheck(false);
}

// With a hook, which might move a view or a maker between clients, each
// client's sounds are chosen at its own turn: the same datagrams.
TEST_F(ClientSoundsTest, AHostWithHooksChoosesEachClientsSoundsAtItsTurn) {
    playAndCheck(true);
}

// A player who watches another, or observes, hears in the area of what he
// watches: the watched player's own area, or the one where the watched
// object stands. Alice stands far off in an area of her own; Bob and a
// crate stand in another. Bob's sound reaches Bob every frame, and Alice as
// long as she watches him or the crate.
TEST_F(ClientSoundsTest, AWatchingPlayerHearsInTheAreaOfWhatHeWatches) {
    start();
    TestClient& alice = join(u"Alice");
    arrive(alice);
    TestClient& bob = join(u"Bob");
    arrive(bob);
    World& w = host->world();
    ServerObject* a = host->playerObject(hosted(alice)->peer);
    ServerObject* b = host->playerObject(hosted(bob)->peer);
    ASSERT_TRUE(a && b && a->playerData && b->playerData);
    const auto area = [&](std::int32_t x0, std::int32_t y0, std::uint8_t tag) {
        MapPolygon poly;
        poly.points = {{x0, y0}, {x0 + 300, y0}, {x0 + 300, y0 + 300}, {x0, y0 + 300}};
        poly.minX = x0;
        poly.minY = y0;
        poly.maxX = x0 + 300;
        poly.maxY = y0 + 300;
        poly.minimapGroup = tag;
        w.polygons.push_back(poly);
    };
    area(1250, 1250, 1);
    area(300, 250, 2);
    w.placeObject(*a, w.frame, 1400, 1400);
    w.placeObject(*b, w.frame, 460, 400);
    ServerObject* crate = w.createObject(things, "Crate", 420, 430);
    ASSERT_NE(crate, nullptr);
    w.updateGrid();
    turns(3);
    ASSERT_EQ(a->playerData->regionTag, 1);
    ASSERT_EQ(b->playerData->regionTag, 2);

    // The audio messages ride behind the frame's update stream: each
    // payload is read through its stream.
    const auto heard = [&](const TestClient& c) {
        std::size_t n = 0;
        const auto flags = [&](std::uint16_t, std::uint16_t type) -> std::optional<std::uint32_t> {
            if (type == 0 || type > things.types.size())
                return std::nullopt;
            return things.types[type - 1].classBits();
        };
        for (const Bytes& p : c.payloads)
            for (std::size_t at = 0; at < p.size();) {
                std::size_t length =
                    qor::net::messageLength(p.data() + at, p.size() - at, qor::net::Direction::ServerToClient);
                if (length == 0xFFFF && p[at] == qor::net::kUpdateStreamCode) {
                    qor::net::AliasTable aliases{};
                    length = qor::net::readUpdateStream(p.data() + at, p.size() - at, aliases, 0, flags).length;
                }
                if (length == 0 || length == 0xFFFF)
                    break;
                n += (p[at] == 0xA6 || p[at] == 0xA7) ? 1 : 0;
                at += length;
            }
        return n;
    };
    const struct {
        const char* what;
        std::uint32_t stateBits;
        std::uint32_t watched;
        std::size_t aliceHears;
    } cases[] = {{"watching Bob", 0x2, b->id, 5}, {"observing the crate", 0x1, crate->id, 5}, {"on her own", 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerData& pd = *a->playerData;
        pd.stateFlags = (pd.stateFlags & ~0x3u) | c.stateBits;
        pd.watchedId = c.watched;
        alice.payloads.clear();
        bob.payloads.clear();
        for (int i = 0; i < 5; ++i) {
            // The view stands over Bob whoever it watches.
            pd.viewX = b->x;
            pd.viewY = b->y;
            w.playSoundNamed("PunchMissing", *b, 0, 0);
            turn();
        }
        EXPECT_EQ(heard(bob), 5u);
        EXPECT_EQ(heard(alice), c.aliceHears);
    }
}

// A hosted world records at most 128 sounds a frame, and none that has no
// sample file to play.
TEST_F(ClientSoundsTest, AHostedFrameKeepsTheFirst128SoundsAndNoneWithoutSamples) {
    qor::things::SoundRecord& mute = things.sounds.emplace_back();
    mute.name = "Mute";
    mute.range = 40;
    things.buildIndex();
    start();
    World& w = host->world();
    w.soundEvents.clear();
    w.playSoundNamedAt("Mute", 0, 0, 300, 300);
    EXPECT_TRUE(w.soundEvents.empty());
    for (int i = 0; i < 130; ++i)
        w.playSoundNamedAt("BigBell", 0, static_cast<std::uint32_t>(i), 300, 300);
    ASSERT_EQ(w.soundEvents.size(), 128u);
    EXPECT_EQ(w.soundEvents.back().value, 127u);
}

} // namespace
} // namespace qor::server::test

// The protocol client's side of a frame: the pump of one full payload (a
// timestamp, an update stream with 500 objects in view and about 30 more
// messages; target under 0.2 ms), the world replica applying one frame's mix
// of messages, and the predictions of 200 drawables advanced one host frame.

#include "client/headless_client.h"
#include "client/world.h"
#include "testdata/thing_db_builder.h"

#include "qor/core/byte_writer.h"
#include "qor/net/fx_message.h"
#include "qor/net/game_messages.h"
#include "qor/net/message_table.h"
#include "qor/net/tests/split_messages.h"
#include "qor/net/update_stream.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

using namespace qor::client;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kFrame = 1000;

std::uint16_t typeNumber(const qor::things::ThingDb& db, const char* name) {
    return static_cast<std::uint16_t>(db.find(name) - db.types.data() + 1);
}

const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = [] {
        qor::testdata::ThingDbBuilder b;
        b.addTypePerClass();
        qor::things::ThingDb db = std::move(b.db);
        db.buildIndex(); // as a loaded database is
        return db;
    }();
    return db;
}

// About 30 messages of a busy frame for one client: reports, sounds,
// effects, a chat line, for ten objects of the stream.
void frameMix(qor::ByteWriter& w, std::uint16_t firstId) {
    using namespace qor::net;
    for (std::uint16_t i = 0; i < 3; ++i) {
        const auto id = static_cast<std::uint16_t>(firstId + i);
        encode(ReportHealth{id, 50}, w);
        encode(ReportMana{id, 120}, w);
        encode(ReportTotalHealth{id, 100, 150}, w);
        encode(AudioEvent{0, static_cast<std::uint16_t>(id & 0x3FF)}, w);
        encode(AudioPlayerEvent{0, 17}, w);
        encode(DrawFrame{id, 3}, w);
        encode(ReportEnchantment{id, 0x40}, w);
        encode(FxExplosion{100, 200}, w);
        encode(FxLightning{1, 2, 3, 4}, w);
        encode(TextMessage{id, 0x02, 0xFFFF, 0xFFFF, 6, 0, {'h', 'e', 'l', 'l', 'o', 0}}, w);
    }
}

// 500 objects around the player, spread over a 1200 x 1200 square.
std::vector<qor::net::StreamEntry> objectsInView(std::uint16_t type) {
    std::vector<qor::net::StreamEntry> entries;
    for (std::uint16_t i = 0; i < 500; ++i)
        entries.push_back({0x2F, static_cast<std::uint16_t>(100 + i), type,
                           static_cast<std::uint16_t>(1000 + (i % 25) * 48),
                           static_cast<std::uint16_t>(1000 + (i / 25) * 60), 0, 0xFF, 0});
    return entries;
}

Bytes payload(const qor::net::AliasTable& aliases) {
    const qor::things::ThingDb& db = things();
    const qor::net::StreamEntry header{0xC3, 1, typeNumber(db, "ClassPLAYER"), 1500, 1500, 0x35, 0xFF, 0};
    qor::ByteWriter w;
    qor::net::encode(qor::net::Timestamp{static_cast<std::uint16_t>(kFrame)}, w);
    qor::net::writeUpdateStream(w.bytes, header, objectsInView(typeNumber(db, "ClassOBSTACLE")), aliases, kFrame,
                                1u << 20);
    frameMix(w, 100);
    return w.bytes;
}

void BM_PumpFullUpdate(benchmark::State& state) {
    HeadlessClient client(PlayerProfile{}, &things(), {}, {});
    client.state = ClientState::InGame;
    client.hostFrame = kFrame;
    // First the host names every object; the client picks aliases, which the
    // host then uses, as in a running game.
    client.handlePayload(payload(client.streamSlots));
    client.takeEvents();
    const Bytes steady = payload(client.streamSlots);
    std::size_t drawables = 0;
    for (auto _ : state) {
        client.handlePayload(steady);
        benchmark::DoNotOptimize(client.takeOutgoing());
        benchmark::DoNotOptimize(client.takeEvents());
        drawables = client.world.drawables.size();
    }
    state.counters["bytes"] = static_cast<double>(steady.size());
    state.counters["drawables"] = static_cast<double>(drawables);
    state.counters["freshUpdates"] = static_cast<double>(client.freshUpdates);
}
BENCHMARK(BM_PumpFullUpdate)->Unit(benchmark::kMicrosecond);

void BM_WorldApplyFrameMix(benchmark::State& state) {
    World world(&things());
    qor::ByteWriter w;
    frameMix(w, 100);
    const auto split = qor::net::splitMessages(w.bytes.data(), w.bytes.size(), qor::net::Direction::ServerToClient);
    std::uint32_t frame = kFrame;
    for (auto _ : state) {
        ++frame;
        for (const qor::net::MessageSpan& m : split.messages)
            world.apply(m.data, m.size, frame);
        if (world.fxEvents.size() > 256) {
            world.fxEvents.clear();
            world.events.clear();
        }
    }
    state.counters["messages"] = static_cast<double>(split.messages.size());
}
BENCHMARK(BM_WorldApplyFrameMix)->Unit(benchmark::kMicrosecond);

Bytes predictLinear(std::uint16_t id, std::uint16_t x, std::uint16_t y, std::int8_t damping, std::int8_t vx,
                    std::int8_t vy) {
    return {0xB5,
            static_cast<std::uint8_t>(id),
            static_cast<std::uint8_t>(id >> 8),
            1,
            0,
            static_cast<std::uint8_t>(x),
            static_cast<std::uint8_t>(x >> 8),
            static_cast<std::uint8_t>(y),
            static_cast<std::uint8_t>(y >> 8),
            0,
            0,
            static_cast<std::uint8_t>(damping),
            static_cast<std::uint8_t>(vx),
            static_cast<std::uint8_t>(vy)};
}

void BM_AdvancePredictions200(benchmark::State& state) {
    World world(&things());
    std::uint32_t frame = 0, first = 0;
    const auto fill = [&] {
        world.drawables.clear();
        first = frame;
        for (std::uint16_t i = 0; i < 200; ++i) {
            const Bytes m = predictLinear(static_cast<std::uint16_t>(200 + i), static_cast<std::uint16_t>(2000 + i),
                                          2000, 0, static_cast<std::int8_t>((i % 7) - 3), 1);
            world.apply(m.data(), m.size(), frame);
        }
    };
    fill();
    for (auto _ : state) {
        if (frame - first >= 2000) {
            // Still far inside the map, and long before they would expire.
            state.PauseTiming();
            fill();
            state.ResumeTiming();
        }
        world.advancePredictions(++frame);
    }
    state.counters["drawables"] = static_cast<double>(world.drawables.size());
}
BENCHMARK(BM_AdvancePredictions200)->Unit(benchmark::kMicrosecond);

} // namespace

// The session client over the full map (every tile pair floored, 5,000
// walls, 5,000 objects): a foreign commit taken under 50 pending one-object
// moves (under 1 ms), the Base of the whole map (under 50 ms), and
// renumbering a 1,000-op edit (reported).
#include "full_map.h"
#include "mapedit/document/read_document.h"
#include "mapedit/edits/edit_codec.h"
#include "mapedit/session/id_remap.h"
#include "mapedit/session/session_client.h"
#include "mapedit/session/session_document.h"

#include <benchmark/benchmark.h>

#include <iterator>

namespace {

using qor::bench::fullMap;
using qor::bench::FullMap;
using namespace qor::mapedit;
using Bytes = std::vector<std::uint8_t>;

const Bytes& fullBase() {
    static const Bytes payload = [] {
        const FullMap& m = fullMap();
        const MapDocument doc = loadDocument(m.path, m.things, m.keys);
        return encodeSessionBase({1, encodeSessionDocument(doc, m.things)});
    }();
    return payload;
}

std::vector<Bytes> packets(SessionKind kind, const Bytes& payload) {
    std::uint32_t counter = 0;
    return sessionPackets(static_cast<std::uint8_t>(kind), payload.data(), payload.size(), counter);
}

void feed(SessionClient& client, SessionKind kind, const Bytes& payload) {
    for (const Bytes& p : packets(kind, payload))
        client.readMessages(p);
}

void BM_ForeignCommitOverFiftyPendingMoves(benchmark::State& state) {
    const FullMap& m = fullMap();
    SessionClient client(
        m.things, [](Bytes, bool) {}, {}, m.keys);
    feed(client, SessionKind::Hello, encodeSessionHello({0, 1, true, 0, 2, "full"}));
    feed(client, SessionKind::Base, fullBase());
    feed(client, SessionKind::Sequence, encodeSessionU32(0));
    feed(client, SessionKind::Role, encodeSessionRole({2, {}}));
    const auto& objects = client.shown().objects;
    auto it = objects.begin();
    for (int i = 0; i < 50; ++i, ++it)
        client.submit(Edit{"Move", {MoveObjectsOp{{{it->first, it->second.header.x + 23, it->second.header.y}}}}});
    const std::uint32_t other = std::next(it, 100)->first;
    const Bytes commit = encodeSessionCommitted(
        {1, 3, 1, false, encodeEdit(Edit{"Move", {MoveObjectsOp{{{other, 50, 60}}}}}, m.things)});
    const std::vector<Bytes> framed = packets(SessionKind::Committed, commit);
    for (auto _ : state) {
        for (const Bytes& p : framed)
            client.readMessages(p);
        benchmark::DoNotOptimize(client.docRevision());
        state.PauseTiming();
        client.takeEvents();
        state.ResumeTiming();
    }
    if (client.pending().size() != 50 || !client.notices().empty())
        state.SkipWithError("the pending moves didn't survive");
}
BENCHMARK(BM_ForeignCommitOverFiftyPendingMoves)->Unit(benchmark::kMicrosecond);

void BM_BaseOfTheFullMap(benchmark::State& state) {
    const FullMap& m = fullMap();
    SessionClient client(
        m.things, [](Bytes, bool) {}, {}, m.keys);
    const std::vector<Bytes> framed = packets(SessionKind::Base, fullBase());
    for (auto _ : state) {
        for (const Bytes& p : framed)
            client.readMessages(p);
        benchmark::DoNotOptimize(client.docRevision());
    }
    if (client.shown().objects.size() < 5000 || !client.notices().empty())
        state.SkipWithError("the Base didn't arrive");
    state.counters["bytes"] = static_cast<double>(fullBase().size());
}
BENCHMARK(BM_BaseOfTheFullMap)->Unit(benchmark::kMillisecond);

void BM_RemapIdsOfAThousandOps(benchmark::State& state) {
    Edit edit{"many", {}};
    IdRemap remap;
    for (std::uint32_t i = 1; i <= 1000; ++i) {
        switch (i % 4) {
            case 0:
                edit.ops.push_back(MoveObjectsOp{{{i, 1, 2}, {i + 1, 3, 4}}});
                break;
            case 1:
                edit.ops.push_back(RemoveObjectsOp{{i}});
                break;
            case 2: {
                WaypointsOp w;
                qor::map::Waypoint p;
                p.id = i;
                p.links = {{i + 1, 0x80}};
                w.changes.push_back({i, p, -1, false});
                edit.ops.push_back(w);
                break;
            }
            default: {
                ReplaceObjectsOp r;
                DocObject o;
                o.header.extent = i;
                r.objects.push_back({i, o});
                edit.ops.push_back(r);
                break;
            }
        }
        if (i % 2 == 0) {
            remap.objects[i] = i + 5000;
            remap.waypoints[i] = i + 7000;
            remap.extents[i + 5000] = {i, i + 9000};
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        Edit copy = edit;
        state.ResumeTiming();
        remapIds(copy, remap);
        benchmark::DoNotOptimize(copy.ops.data());
    }
}
BENCHMARK(BM_RemapIdsOfAThousandOps)->Unit(benchmark::kMicrosecond);

} // namespace

// The edit session's director on the full map (5,000 objects): a commit of
// a one-object move with 500 edits logged (under 1 ms), a join with 2,001
// logged edits (reported), a step with 16 idle members (under 0.5 ms), and
// a frame of 8 members with one flooding at the message cap with Joins,
// Parks, jumps, lock requests, presences or unknown kinds (under 5 ms),
// and a frame with one member saving a script near its bound every second.
#include "full_map.h"
#include "mapedit/edits/edit_codec.h"
#include "mapedit/session/element_key.h"
#include "mapedit/session/session_messages.h"
#include "recording_session_host.h"
#include "server/edit_session/director.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qor::server;
namespace mapedit = qor::mapedit;

struct Session {
    qor::bench::RecordingSessionHost host;
    std::unique_ptr<EditSessionDirector> director;
    std::uint32_t now = 1000;
    std::uint32_t object = 0;

    explicit Session(int members) {
        const qor::bench::FullMap& m = qor::bench::fullMap();
        EditSessionDirector::Config c;
        static const std::filesystem::path maps = qor::bench::mapsFolderWithFullMap("session-maps", "Workbench");
        c.mapsFolder = maps;
        c.mapName = "Workbench";
        c.keys = m.keys;
        director = std::make_unique<EditSessionDirector>(m.things, std::move(c));
        host.addMembers(members);
        qor::bench::joinMembers(*director, host, now);
        for (const auto& [id, o] : director->working().objects)
            if (o.carrier == 0) {
                object = id;
                break;
            }
    }
    mapedit::SessionOp move(std::uint32_t token, float x) const {
        const mapedit::Edit edit{"Move", {mapedit::MoveObjectsOp{{{object, x, 300}}}}};
        return {token, mapedit::encodeEdit(edit, qor::bench::fullMap().things), director->newestSequence()};
    }
    // The next frame: a member's ops in one frame touch at most
    // opObjectLimit objects.
    void nextFrame() { director->step(host, now += 33); }
    void logEdits(std::uint32_t n) {
        for (std::uint32_t i = 0; i < n; ++i) {
            if (i % 1000 == 999)
                nextFrame();
            director->applyOp(host, 1, move(i + 1, 100.0f + static_cast<float>(i % 50)));
        }
    }
};

void BM_DirectorCommitOfAMove(benchmark::State& state) {
    Session s(2);
    s.logEdits(500);
    std::uint32_t token = 1000;
    for (auto _ : state) {
        ++token;
        if (token % 1000 == 0) {
            state.PauseTiming();
            s.nextFrame();
            state.ResumeTiming();
        }
        const auto op = s.move(token, static_cast<float>(token % 300));
        s.director->applyOp(s.host, 1, op);
    }
    state.counters["logged"] = static_cast<double>(s.director->log().size());
}
BENCHMARK(BM_DirectorCommitOfAMove)->Unit(benchmark::kMicrosecond);

void BM_DirectorJoinWith2001Edits(benchmark::State& state) {
    Session s(2);
    s.logEdits(2001);
    for (auto _ : state)
        s.director->join(s.host, 2);
    state.counters["bytesSent"] = static_cast<double>(s.host.sent);
}
BENCHMARK(BM_DirectorJoinWith2001Edits)->Unit(benchmark::kMillisecond);

// The snapshot built, applied to a copy of the base and compared at every
// join: one more edit before each.
void BM_DirectorJoinWithAFreshSnapshot(benchmark::State& state) {
    Session s(2);
    s.logEdits(2001);
    std::uint32_t token = 5000;
    for (auto _ : state) {
        state.PauseTiming();
        ++token;
        s.nextFrame();
        s.director->applyOp(s.host, 1, s.move(token, static_cast<float>(token % 300)));
        state.ResumeTiming();
        s.director->join(s.host, 2);
    }
}
BENCHMARK(BM_DirectorJoinWithAFreshSnapshot)->Unit(benchmark::kMillisecond);

void BM_DirectorStepWith16IdleMembers(benchmark::State& state) {
    Session s(16);
    for (auto _ : state)
        s.director->step(s.host, s.now += 33);
}
BENCHMARK(BM_DirectorStepWith16IdleMembers)->Unit(benchmark::kMicrosecond);

// Member 8, an editor, sends as many messages of one kind as the director
// takes in a frame; member 2 moves an object every frame.
void BM_DirectorFrameWithOneMemberFlooding(benchmark::State& state) {
    struct Flood {
        mapedit::SessionKind kind;
        std::vector<std::uint8_t> payload;
    };
    const mapedit::ElementKeys keys{mapedit::elementKey(mapedit::ElementKind::Wall, 3, 4),
                                    mapedit::elementKey(mapedit::ElementKind::Tile, 5, 6)};
    const Flood floods[] = {
        {mapedit::SessionKind::Join, mapedit::encodeSessionJoin({1})},
        {mapedit::SessionKind::Park, mapedit::encodeSessionPark({2, 300, 300, ""})},
        {mapedit::SessionKind::JumpIn, mapedit::encodeSessionU32(1)},
        {mapedit::SessionKind::LockRequest, mapedit::encodeSessionLock({1, keys})},
        {mapedit::SessionKind::Presence, mapedit::encodeSessionPresence({0, 300, 300, 1, 10, 1})},
        {static_cast<mapedit::SessionKind>(40), {}},
    };
    const Flood& flood = floods[state.range(0)];
    Session s(8);
    s.director->grant(s.host, 2, false);
    s.director->grant(s.host, 8, false);
    std::uint32_t counter = 0, honest = 0, token = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < EditSessionDirector::inMessagesPerFrame; ++i)
            for (const auto& packet : mapedit::sessionPackets(static_cast<std::uint8_t>(flood.kind),
                                                              flood.payload.data(), flood.payload.size(), counter))
                s.director->queueIncoming(8, packet);
        ++token;
        const mapedit::SessionOp op = s.move(token, static_cast<float>(token % 300));
        const std::vector<std::uint8_t> payload = mapedit::encodeSessionOp(op);
        for (const auto& packet : mapedit::sessionPackets(static_cast<std::uint8_t>(mapedit::SessionKind::EditOp),
                                                          payload.data(), payload.size(), honest))
            s.director->queueIncoming(2, packet);
        state.ResumeTiming();
        s.director->step(s.host, s.now += 33);
    }
    state.counters["logged"] = static_cast<double>(s.director->log().size());
    state.counters["queued"] = static_cast<double>(s.director->members().at(8).outgoingBytes);
}
BENCHMARK(BM_DirectorFrameWithOneMemberFlooding)->ArgName("kind")->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// Member 8, an editor, saves a script near its bound (1,040,000 bytes that
// don't pack smaller) every 30th frame, as one a second; member 2 moves an
// object every frame. A frame: the director's step with both (under 5 ms
// a frame on average; most of the script's frames refuse it unread).
void BM_DirectorFrameUnderAScriptFlood(benchmark::State& state) {
    Session s(8);
    s.director->grant(s.host, 2, false);
    s.director->grant(s.host, 8, false);
    std::string script(1040000, ' ');
    std::uint32_t x = 1;
    for (char& c : script) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>('!' + (x >> 24) % 90);
    }
    std::uint32_t counter = 0, honest = 0, token = 0, frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (frame++ % 30 == 0) {
            script[frame % script.size()] = static_cast<char>('!' + frame % 90);
            const mapedit::Edit edit{"Script", {mapedit::ScriptSourceOp{script}}};
            const std::vector<std::uint8_t> payload = mapedit::encodeSessionOp(
                {++token, mapedit::encodeEdit(edit, qor::bench::fullMap().things), s.director->newestSequence()});
            for (const auto& packet : mapedit::sessionPackets(static_cast<std::uint8_t>(mapedit::SessionKind::EditOp),
                                                              payload.data(), payload.size(), counter))
                s.director->queueIncoming(8, packet);
        }
        ++token;
        const std::vector<std::uint8_t> payload =
            mapedit::encodeSessionOp(s.move(token, static_cast<float>(token % 300)));
        for (const auto& packet : mapedit::sessionPackets(static_cast<std::uint8_t>(mapedit::SessionKind::EditOp),
                                                          payload.data(), payload.size(), honest))
            s.director->queueIncoming(2, packet);
        state.ResumeTiming();
        s.director->step(s.host, s.now += 33);
    }
    state.counters["logged"] = static_cast<double>(s.director->log().size());
    state.counters["sentMB"] = static_cast<double>(s.host.sent) / 1e6;
}
BENCHMARK(BM_DirectorFrameUnderAScriptFlood)->Unit(benchmark::kMillisecond);

} // namespace

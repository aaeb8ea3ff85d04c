// The editor's face of a live session on the 1280 x 800 window and the
// software renderer: a frame of the face (100 commits' events, 32 members,
// 200 locks, 31 markers, three requests) against the 16 ms of a frame, the
// whole editor frame around it for comparison, and the pending overlay
// rebuilt after one commit on a map of 5,000 objects (target under 16 ms).
#include "bench/editor_on_window.h"

#include "mapedit/edits/edit_codec.h"
#include "mapedit/session/session_document.h"
#include "mapedit/session/session_packets.h"
#include "qorsdl/src/editor/session_face/session_face.h"
#include "qorsdl/src/imgui_host/imgui_host.h"
#include "testdata/test_key_table.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qor::mapedit;
using Bytes = std::vector<std::uint8_t>;

DocObject barrel(float x, float y) {
    DocObject o;
    o.typeName = "Barrel";
    o.header.detailsFlag = 0;
    o.header.x = x;
    o.header.y = y;
    return o;
}

// The editor attached as the session's host through its face, over a
// client fed by a host of the benchmark's own.
struct SessionOnWindow {
    qor::bench::EditorOnWindow f{64};
    std::unique_ptr<SessionClient> client;
    qorsdl::editor::SessionFace* face = nullptr;
    std::uint32_t counter = 0;
    std::uint32_t sequence = 0;

    explicit SessionOnWindow(std::uint32_t objects) {
        if (!f.ready())
            return;
        qorsdl::MapEditor& e = *f.editor;
        client = std::make_unique<SessionClient>(
            f.things, [](Bytes, bool) {}, f.user.path() / "maps", qor::StockKeys(qor::testdata::testKeyTable()));
        e.context.sessionFace = [this](qorsdl::MapEditor& editor, SessionClient& c) {
            auto made = std::make_unique<qorsdl::editor::SessionFace>(editor, c);
            face = made.get();
            return made;
        };
        MapDocument doc = e.document;
        for (std::uint32_t i = 0; i < objects; ++i) {
            DocObject o =
                barrel(2000.0f + static_cast<float>(i % 100) * 23, 2000.0f + static_cast<float>(i / 100) * 23);
            o.header.extent = i + 1;
            o.order = i + 1;
            doc.objects.emplace(doc.nextObjectId++, std::move(o));
        }
        doc = copyThroughSessionDocument(doc, f.things);
        e.attachSession(client.get(), {});
        say(SessionKind::Hello, encodeSessionHello({0, 1, true, 8, 1, "benchmap"}));
        client->join();
        say(SessionKind::Base, encodeSessionBase({1, encodeSessionDocument(doc, f.things)}));
        say(SessionKind::LockList, encodeLockTable({}));
        say(SessionKind::Sequence, encodeSessionU32(0));
        say(SessionKind::Role, encodeSessionRole({3, {}}));
        e.frame();
    }
    void say(SessionKind kind, const Bytes& payload) {
        for (const Bytes& p : sessionPackets(static_cast<std::uint8_t>(kind), payload.data(), payload.size(), counter))
            client->readMessages(p);
    }
    // 32 members, 31 of them editors, 200 locks, 31 markers in view, three requests.
    void crowd() {
        qorsdl::MapEditor& e = *f.editor;
        std::vector<SessionRosterEntry> roster;
        std::vector<SessionEditorState> editors;
        for (std::uint32_t id = 1; id <= 32; ++id) {
            roster.push_back({id, static_cast<std::uint8_t>(id == 1 ? 3 : 2), static_cast<std::uint8_t>(id),
                              id % 3 == 0, "Member" + std::to_string(id)});
            if (id > 1) {
                editors.push_back({id, static_cast<std::uint16_t>(id), static_cast<std::uint8_t>(id % 3)});
                say(SessionKind::Presence,
                    encodeSessionPresence({id, e.viewCentre[0] + static_cast<float>(id) * 9 - 150,
                                           e.viewCentre[1] + static_cast<float>(id % 7) * 20 - 60,
                                           static_cast<std::uint8_t>(id % 7), id % 2 == 0 ? 46.0f : 0.0f, 1}));
            }
        }
        say(SessionKind::Roster, encodeSessionRoster(roster));
        say(SessionKind::Editors, encodeSessionEditors(editors));
        LockTable table;
        for (int i = 0; i < 200; ++i)
            table.locks[{1, 10 + i % 100, 10 + i / 100, {}}] = {static_cast<std::uint32_t>(2 + i % 31), 1};
        say(SessionKind::LockList, encodeLockTable(table));
        for (std::uint32_t id = 30; id <= 32; ++id)
            say(SessionKind::EditRequest,
                encodeSessionEditRequest({id, "Member" + std::to_string(id), "a note", true}));
    }
    // 100 commits of others, each moving the first object.
    void commits() {
        const std::uint32_t first = f.editor->document.objects.begin()->first;
        for (int i = 0; i < 100; ++i) {
            ++sequence;
            const Edit move{"Move", {MoveObjectsOp{{{first, 2000.0f + static_cast<float>(i), 2100}}}}};
            say(SessionKind::Committed, encodeSessionCommitted({sequence, 2 + static_cast<std::uint32_t>(i % 31), 0,
                                                                false, encodeEdit(move, f.things)}));
        }
    }
};

void BM_SessionFaceFrame(benchmark::State& state) {
    SessionOnWindow s(20);
    if (!s.face) {
        state.SkipWithError("no offscreen window");
        return;
    }
    qorsdl::MapEditor& e = *s.f.editor;
    s.crowd();
    for (int i = 0; i < 3; ++i)
        e.frame();
    for (auto _ : state) {
        state.PauseTiming();
        s.commits();
        state.ResumeTiming();
        s.face->handleSessionEvents();
        e.imgui->newFrame();
        ImGui::SetNextWindowSize(ImVec2(420, 760));
        ImGui::Begin("Session face");
        s.face->drawSessionContents();
        ImGui::End();
        s.face->drawRequestPopup({e.viewPos[0] + e.viewSize[0], e.viewPos[1]});
        s.face->drawPresence(ImGui::GetForegroundDrawList(), e.viewPos, e.viewSize);
        ImGui::Render();
        e.imgui->render();
    }
}
BENCHMARK(BM_SessionFaceFrame)->Unit(benchmark::kMillisecond);

void BM_SessionEditorFrameWithCommits(benchmark::State& state) {
    SessionOnWindow s(20);
    if (!s.face) {
        state.SkipWithError("no offscreen window");
        return;
    }
    qorsdl::MapEditor& e = *s.f.editor;
    s.crowd();
    e.imgui->dock().focusWindow("Session");
    for (int i = 0; i < 3; ++i)
        e.frame();
    for (auto _ : state) {
        state.PauseTiming();
        s.commits();
        state.ResumeTiming();
        e.frame();
    }
}
BENCHMARK(BM_SessionEditorFrameWithCommits)->Unit(benchmark::kMillisecond);

void BM_PendingOverlayAfterOneCommit5000Objects(benchmark::State& state) {
    SessionOnWindow s(5000);
    if (!s.face) {
        state.SkipWithError("no offscreen window");
        return;
    }
    qorsdl::MapEditor& e = *s.f.editor;
    // A barrel: the new map's first object is its player start, which no view draws.
    const std::uint32_t last = std::prev(e.document.objects.end())->first;
    e.apply(Edit{"Move", {MoveObjectsOp{{{last, 2500, 2500}}}}});
    s.f.ui->drawing.refreshMapView();
    if (!e.mapView) {
        state.SkipWithError("no map view");
        return;
    }
    s.face->updatePendingOverlay(e);
    std::size_t shown = 0;
    for (auto _ : state) {
        // What a commit does to the keys the overlay was built from.
        ++e.history.revision;
        s.face->updatePendingOverlay(e);
        const auto* overlay = s.face->pendingOverlay().overlay;
        shown = overlay ? overlay->pendingObjects.size() : 0;
    }
    state.counters["objects"] = static_cast<double>(e.document.objects.size());
    state.counters["shown"] = static_cast<double>(shown);
}
BENCHMARK(BM_PendingOverlayAfterOneCommit5000Objects)->Unit(benchmark::kMillisecond);

} // namespace

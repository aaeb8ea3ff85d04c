#pragma once

// Editors on real session clients behind paced links beside an honest
// editor, Ann, whose moves' round trips the tests count in frames.

#include "live_world_fixture.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qor::server::testing {

using mapedit::Edit;
using mapedit::SessionEventKind;

inline constexpr std::uint32_t frameMs = 33;

// A script of `size` bytes that doesn't pack much smaller, different for
// each seed.
inline std::string scriptOf(std::size_t size, std::uint32_t seed) {
    std::string s(size, ' ');
    std::uint32_t x = seed * 2654435761u + 1;
    for (char& c : s) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>('!' + (x >> 24) % 90);
    }
    return s;
}

// On the session's map in a real world: Hal at the host (1), the honest
// editor Ann (2) and the flooding editors from 3 on, each on a real
// session client behind a paced link.
class EditFloodTest : public LiveWorldTest {
protected:
    std::map<std::uint8_t, std::unique_ptr<mapedit::SessionClient>> clients;
    std::uint32_t object = 0;
    int frames = 0;
    // Ann's ops: the frame each was sent in, and how many frames each
    // took to come back committed.
    std::map<std::uint32_t, int> sentAt;
    std::vector<int> latencies;
    std::vector<int> latencySentAt; // the frame each of `latencies` was sent in
    // The others' commits Ann heard of, by their author.
    std::map<std::uint32_t, int> othersCommitted;
    int refused = 0;
    int unsent = 0;

    // The session's maps folder, of this test's own: the session publishes
    // what the editors made (scripts near the bound among it) into it, and
    // a shared one would hand that map to the next test to start from.
    testdata::TempFolder ownMaps{"qor-edit-flood"};

    void SetUp() override {
        LiveWorldTest::SetUp();
        make(workshopConfigIn(ownMaps.path()));
        loadSessionMap();
        host.localPlayer = 1;
        joinAs(1, "Hal");
        for (const auto& [id, o] : director->working().objects)
            if (o.carrier == 0) {
                object = id;
                break;
            }
    }
    mapedit::SessionClient& addEditor(std::uint8_t id, const std::string& name) {
        auto client = std::make_unique<mapedit::SessionClient>(
            things(), [this, id](Bytes b, bool) { director->queueIncoming(id, b); }, gameFolder() / "client-maps",
            keys());
        mapedit::SessionClient& c = *client;
        clients[id] = std::move(client);
        host.clients[id] = &c;
        host.paced.insert(id);
        host.add(id, name);
        step();
        c.join();
        for (int i = 0; i < 200 && !c.inStep(); ++i)
            frame();
        director->grant(host, id, false);
        for (int i = 0; i < 200 && c.role() != EditSessionDirector::Editor; ++i)
            frame();
        EXPECT_EQ(c.role(), EditSessionDirector::Editor) << name;
        c.takeEvents();
        return c;
    }
    mapedit::SessionClient& ann() { return *clients.at(2); }
    // One frame: what the links carried arrives, the host steps, Ann's
    // answers are read.
    void frame() {
        host.deliver();
        step(frameMs);
        ++frames;
        if (!clients.contains(2))
            return;
        for (const auto& e : ann().takeEvents()) {
            if (e.kind == SessionEventKind::OtherCommitted)
                ++othersCommitted[e.b];
            auto it = sentAt.find(e.a);
            if (it == sentAt.end())
                continue;
            if (e.kind == SessionEventKind::OwnCommitted) {
                latencies.push_back(frames - it->second);
                latencySentAt.push_back(it->second);
            } else if (e.kind == SessionEventKind::Rejected)
                ++refused;
            else
                continue;
            sentAt.erase(it);
        }
    }
    void annMoves() {
        const float x = 100.0f + static_cast<float>(frames % 200);
        if (const auto token = ann().submit(Edit{"Move", {mapedit::MoveObjectsOp{{{object, x, 300}}}}}))
            sentAt[*token] = frames;
        else
            ++unsent;
    }
    int median() {
        std::vector<int> l = latencies;
        std::sort(l.begin(), l.end());
        return l.empty() ? 1 << 20 : l[l.size() / 2];
    }
    int longest() const { return latencies.empty() ? 1 << 20 : *std::max_element(latencies.begin(), latencies.end()); }
};

} // namespace qor::server::testing

#pragma once

// A session client on a scripted wire: what it sends is captured, what the
// host would send is framed with the session's own encoders and fed in.

#include "mapedit/document/read_document.h"
#include "mapedit/edits/edit_codec.h"
#include "mapedit/session/session_client.h"
#include "mapedit/session/session_document.h"
#include "mapedit/tests/document_fixture.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qor::mapedit::testing {

using Bytes = std::vector<std::uint8_t>;

inline StockKeys testKeys() {
    return StockKeys(testdata::testKeyTable());
}

// The fixture game's Estate as a session member holds it.
inline const MapDocument& estate() {
    static const MapDocument doc = [] {
        testdata::TempFolder folder("qor-estate");
        testdata::writeFixtureGame(folder.path());
        return copyThroughSessionDocument(
            loadDocument(folder / "maps" / "Estate" / "Estate.map", fixtureThings(), testKeys()), fixtureThings());
    }();
    return doc;
}

// Estate with its objects replaced by five barrels, ids 41 to 45.
inline MapDocument fiveBarrels() {
    MapDocument doc = estate();
    doc.objects.clear();
    for (std::uint32_t id = 41; id <= 45; ++id) {
        DocObject o;
        o.typeName = "Barrel";
        o.header.detailsFlag = 0;
        o.header.extent = id;
        o.header.x = 100.0f + static_cast<float>(id) * 23;
        o.header.y = 200;
        o.order = id;
        doc.objects.emplace(id, std::move(o));
    }
    doc.nextObjectId = 46;
    return copyThroughSessionDocument(doc, fixtureThings());
}

inline DocObject barrel(float x, float y, std::uint32_t extent = 0) {
    DocObject o;
    o.typeName = "Barrel";
    o.header.detailsFlag = 0;
    o.header.extent = extent;
    o.header.x = x;
    o.header.y = y;
    return o;
}

inline Edit addBarrel(std::uint32_t id, float x = 300, std::uint32_t extent = 0) {
    AddObjectsOp add;
    add.objects.push_back({id, barrel(x, 300, extent)});
    return Edit{"Place Barrel", {add}};
}

inline Edit moveObject(std::uint32_t id, float x, float y = 400) {
    return Edit{"Move", {MoveObjectsOp{{{id, x, y}}}}};
}

struct Wire {
    std::vector<std::pair<Bytes, bool>> packets;
    ChunkAssembly assembly;

    struct Sent {
        SessionMessage message;
        bool reliable = true;
    };
    // Whole messages sent since the last call, in order.
    std::vector<Sent> take() {
        std::vector<Sent> out;
        for (auto& [bytes, reliable] : packets)
            if (auto m = assembleSessionMessage(assembly, bytes.data(), bytes.size()))
                out.push_back({std::move(*m), reliable});
        packets.clear();
        return out;
    }
};

class ClientTest : public ::testing::Test {
protected:
    testdata::TempFolder folder{"qor-session-client"};
    Wire wire;
    SessionClient client{fixtureThings(), [this](Bytes b, bool r) { wire.packets.emplace_back(std::move(b), r); },
                         folder / "maps", testKeys()};
    std::uint32_t hostCounter = 0;

    void say(SessionKind kind, const Bytes& payload) {
        for (const Bytes& p :
             sessionPackets(static_cast<std::uint8_t>(kind), payload.data(), payload.size(), hostCounter))
            client.readMessages(p);
    }
    void hello(std::uint32_t id = 2, std::uint8_t flags = 0, std::string name = "mymap") {
        say(SessionKind::Hello, encodeSessionHello({0, 1, true, flags, id, std::move(name)}));
    }
    void base(const MapDocument& doc) {
        say(SessionKind::Base, encodeSessionBase({1, encodeSessionDocument(doc, fixtureThings())}));
    }
    void commit(std::uint32_t sequence, std::uint32_t author, std::uint32_t token, const Edit& edit,
                bool replayed = false) {
        say(SessionKind::Committed,
            encodeSessionCommitted({sequence, author, token, replayed, encodeEdit(edit, fixtureThings())}));
    }
    void locks(const LockTable& table) { say(SessionKind::LockList, encodeLockTable(table)); }
    void sequence(std::uint32_t n) { say(SessionKind::Sequence, encodeSessionU32(n)); }
    void role(std::uint8_t r, std::string text = {}) {
        say(SessionKind::Role, encodeSessionRole({r, std::move(text)}));
    }
    // Hello, Base, LockTable, Sequence 0 and the role, as a host answers a Join.
    void joinInStep(const MapDocument& doc, std::uint8_t r = 2, std::uint32_t id = 2) {
        hello(id);
        client.join();
        base(doc);
        locks({});
        sequence(0);
        role(r);
        wire.take();
        client.takeEvents();
    }
    std::string submitError(const Edit& edit) {
        std::string error;
        EXPECT_FALSE(client.submit(edit, nullptr, &error));
        return error;
    }
    std::vector<SessionEventKind> eventKinds() {
        std::vector<SessionEventKind> out;
        for (const SessionEvent& e : client.takeEvents())
            out.push_back(e.kind);
        return out;
    }
};

// Documents equal but for the three id counters, which never go down and so
// may stand higher on a member that took edits back.
inline bool sameContent(MapDocument a, const MapDocument& b) {
    a.nextObjectId = b.nextObjectId;
    a.nextPolygonId = b.nextPolygonId;
    a.nextGroupId = b.nextGroupId;
    return a == b;
}

} // namespace qor::mapedit::testing

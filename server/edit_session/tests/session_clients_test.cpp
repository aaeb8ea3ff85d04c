// Real session clients talking to the director over the session messages:
// joining, asking for and getting edit rights, editing under locks, and a
// late joiner catching up from the log.
#include "director_fixture.h"

#include "mapedit/document/write_document.h"
#include "mapedit/session/change_tracking.h"
#include "qor/map/map_writer.h"

namespace qor::server::testing {
namespace {

using mapedit::Edit;
using mapedit::SessionClient;

class ClientsTest : public DirectorTest {
protected:
    std::map<std::uint8_t, std::unique_ptr<SessionClient>> clients;

    SessionClient& connect(std::uint8_t id, const std::string& name) {
        auto c = std::make_unique<SessionClient>(
            things(), [this, id](Bytes b, bool) { director->queueIncoming(id, b); }, gameFolder() / "client-maps",
            keys());
        host.clients[id] = c.get();
        host.add(id, name);
        SessionClient& ref = *c;
        clients[id] = std::move(c);
        step();
        EXPECT_TRUE(ref.helloReceived());
        ref.join();
        step();
        EXPECT_TRUE(ref.baseReceived());
        return ref;
    }
    void expectInStep() {
        for (auto& [id, c] : clients) {
            EXPECT_TRUE(mapedit::sameDocument(c->working(), director->working(), things())) << int(id);
            EXPECT_EQ(c->sequence(), director->newestSequence()) << int(id);
            EXPECT_TRUE(c->pending().empty()) << int(id);
        }
    }
    std::uint32_t someObject(std::uint32_t except = 0) const {
        for (const auto& [id, o] : director->working().objects)
            if (o.carrier == 0 && id != except)
                return id;
        return 0;
    }
};

TEST_F(ClientsTest, JoinAskEditAndCatchUp) {
    host.localPlayer = 1;
    SessionClient& a = connect(1, "Host");
    SessionClient& b = connect(2, "Bee");
    EXPECT_EQ(a.role(), EditSessionDirector::Host);
    EXPECT_EQ(b.role(), EditSessionDirector::Viewer);
    EXPECT_EQ(a.myId(), 1u);
    EXPECT_EQ(b.myId(), 2u);
    ASSERT_EQ(a.roster().size(), 2u);

    b.askToEdit("let me");
    step();
    ASSERT_EQ(a.editRequests().size(), 1u);
    EXPECT_EQ(a.editRequests()[0].note, "let me");
    a.answerEditRequest(2, 1);
    step();
    EXPECT_EQ(b.role(), EditSessionDirector::Editor);
    EXPECT_TRUE(a.editRequests().empty());
    EXPECT_EQ(a.editors().size(), 2u);

    const std::uint32_t id = someObject();
    ASSERT_TRUE(b.submit(Edit{"Move", {mapedit::MoveObjectsOp{{{id, 123, 456}}}}}));
    step();
    expectInStep();
    EXPECT_EQ(director->working().objects.at(id).header.x, 123);

    // Bee holds the object; the host's edit of it is refused and taken back.
    b.requestLocks({mapedit::elementKey(mapedit::ElementKind::Object, static_cast<std::int32_t>(id))});
    step();
    EXPECT_EQ(a.locks().holder(mapedit::elementKey(mapedit::ElementKind::Object, static_cast<std::int32_t>(id))), 2u);
    std::string error;
    const auto token = a.submit(Edit{"Move", {mapedit::MoveObjectsOp{{{id, 1, 1}}}}}, nullptr, &error);
    if (token) {
        step();
        bool rejected = false;
        for (const auto& e : a.takeEvents())
            if (e.kind == mapedit::SessionEventKind::Rejected)
                rejected = true;
        EXPECT_TRUE(rejected);
    }
    expectInStep();

    // Several edits, then a late joiner replays the log.
    mapedit::AddObjectsOp add;
    mapedit::DocObject barrel;
    barrel.typeName = "Barrel";
    barrel.header.detailsFlag = 0;
    barrel.header.x = 500;
    barrel.header.y = 500;
    add.objects.push_back({director->working().nextObjectId, barrel});
    ASSERT_TRUE(b.submit(Edit{"Place", {add}}));
    ASSERT_TRUE(a.submit(Edit{"Move", {mapedit::MoveObjectsOp{{{someObject(id), 77, 88}}}}}));
    step();
    expectInStep();
    SessionClient& c = connect(3, "Late");
    (void)c;
    step();
    expectInStep();
    EXPECT_EQ(director->log().size(), director->newestSequence());
}

// A map may name a wall's cell more than once in its secret, breakable and
// window lists. A member joining once the log has been cut gets the
// snapshot of where it was cut, and with it every entry of such a cell in
// its place: the member's document, and the map it saves, are the host's.
TEST_F(ClientsTest, AJoinerGetsEveryEntryOfACellWithSeveral) {
    testdata::TempFolder own("qor-several-entries");
    mapedit::MapDocument doc =
        mapedit::loadDocument(gameFolder() / "maps" / "Workshop" / "Workshop.map", things(), keys());
    ASSERT_GE(doc.walls.size(), 2u);
    const mapedit::Cell a = doc.walls.begin()->first;
    const mapedit::Cell b = std::next(doc.walls.begin())->first;
    const auto record = [](mapedit::Cell at, std::uint32_t wait, std::uint8_t state) {
        map::SecretWall s;
        s.x = at.x;
        s.y = at.y;
        s.wait = wait;
        s.state = state;
        return s;
    };
    doc.secretWalls.walls = {record(b, 5, 0), record(a, 10, 1), record(a, 20, 2)};
    doc.destructableWalls.walls = {{a.x, a.y}, {b.x, b.y}, {a.x, a.y}};
    doc.windowWalls.walls = {{a.x, a.y}};
    for (const char* name : {"SecretWalls", "DestructableWalls", "WindowWalls"})
        doc.useSection(name);
    map::saveMapFiles(own / "maps", "Workshop", mapedit::encodeMapFile(doc, things(), keys()), "test");

    auto c = workshopConfig();
    c.mapsFolder = own / "maps";
    c.snapshotLogEntries = 2;
    make(c);
    host.localPlayer = 1;
    SessionClient& hal = connect(1, "Hal");
    ASSERT_EQ(director->working().secretWalls.walls, doc.secretWalls.walls);

    // The other wall goes, which changes every list; then moves, past the
    // log's limit.
    ASSERT_TRUE(hal.submit(Edit{"Delete", {mapedit::WallsOp{{{b, std::nullopt}}}}}));
    step();
    const std::uint32_t id = someObject();
    for (float x = 100; x < 105; ++x) {
        ASSERT_TRUE(hal.submit(Edit{"Move", {mapedit::MoveObjectsOp{{{id, x, 300}}}}}));
        step();
    }
    ASSERT_LT(director->log().size(), director->newestSequence()) << "the log was cut at a snapshot";
    EXPECT_FALSE(logged("the compact snapshot didn't give the working copy: the log is kept whole"));

    SessionClient& late = connect(3, "Late");
    step();
    bool snapshot = false;
    for (const auto& m : assemble(host.reliable[3]))
        snapshot = snapshot || m.kind == k(SessionKind::Snapshot);
    EXPECT_TRUE(snapshot);
    expectInStep();
    const mapedit::MapDocument& theHosts = director->working();
    EXPECT_EQ(late.working().secretWalls.walls, (std::vector<map::SecretWall>{record(a, 10, 1), record(a, 20, 2)}));
    EXPECT_EQ(late.working().destructableWalls.walls, (std::vector<map::WallCell>{{a.x, a.y}, {a.x, a.y}}));
    EXPECT_EQ(late.working().windowWalls.walls, theHosts.windowWalls.walls);

    // The map the member saves reads back as the host's.
    map::saveMapFiles(own / "saved", "Joined", mapedit::encodeMapFile(late.working(), things(), keys()), "test");
    const mapedit::MapDocument saved = mapedit::loadDocument(own / "saved" / "Joined" / "Joined.map", things(), keys());
    EXPECT_EQ(saved.secretWalls.walls, theHosts.secretWalls.walls);
    EXPECT_EQ(saved.destructableWalls.walls, theHosts.destructableWalls.walls);
    EXPECT_EQ(saved.windowWalls.walls, theHosts.windowWalls.walls);
    EXPECT_EQ(mapedit::mapBytes(saved, things()), mapedit::mapBytes(theHosts, things()));
}

} // namespace
} // namespace qor::server::testing

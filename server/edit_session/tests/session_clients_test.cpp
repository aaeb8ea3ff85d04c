// Real session clients talking to the director over the session messages:
// joining, asking for and getting edit rights, editing under locks, and a
// late joiner catching up from the log.
#include "director_fixture.h"

#include "mapedit/session/change_tracking.h"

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

} // namespace
} // namespace qor::server::testing

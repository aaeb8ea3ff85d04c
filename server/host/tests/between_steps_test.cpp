// The positions a client of this system is sent after a movement sub-step.

#include "server/host/tests/host_fixture.h"

#include "qor/net/extension_blocks.h"

namespace qor::server::test {
namespace {

class SubstepTest : public HostTest {
protected:
    // `n` crates that take part in the sub-steps, known to the client;
    // the first `moving` of them move.
    void addObjects(TestClient& c, int n, int moving) {
        World& w = host->world();
        for (int i = 0; i < n; ++i) {
            ServerObject* o = w.createObject(things, "Crate", 100.0f + static_cast<float>(i), 300.5f);
            ASSERT_NE(o, nullptr);
            o->subStepMotion = 1;
            o->frameStartX = o->x;
            o->frameStartY = o->y;
            if (i < moving)
                o->vx = 1.5f;
            hosted(c)->knownObjects.insert(o->id);
        }
    }
    std::vector<Bytes> substeps(TestClient& c) {
        c.payloads.clear();
        host->sendSubsteps();
        route();
        return c.messagesWithCode(0xF2);
    }
    static std::vector<int> counts(const std::vector<Bytes>& messages) {
        std::vector<int> out;
        for (const Bytes& m : messages) {
            EXPECT_EQ(m.size(), 6u + 6u * m[3]);
            out.push_back(m[3]);
        }
        return out;
    }
};

TEST_F(SubstepTest, MovingObjectsGoOutAHundredToAMessage) {
    GameHost::Options o = baseOptions();
    o.stepMultiplier = 4;
    start(o);
    TestClient& c = joinSystem(u"Mover");
    arrive(c);
    addObjects(c, 260, 250);
    const auto messages = substeps(c);
    EXPECT_EQ(counts(messages), (std::vector<int>{100, 100, 50}));
    // The header: steps per frame and the frame's low bits.
    EXPECT_EQ(messages[0][2], 4);
    EXPECT_EQ(messages[0][4] | messages[0][5] << 8, static_cast<int>(host->world().frame & 0xFFFF));
    // An entry: the id and the coordinates cut toward zero.
    const Bytes& m = messages[0];
    const std::uint32_t id = static_cast<std::uint32_t>(m[6] | m[7] << 8);
    const ServerObject* first = host->world().objectById(id);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(m[8] | m[9] << 8, static_cast<int>(first->x));
    EXPECT_EQ(m[10] | m[11] << 8, 300);
}

TEST_F(SubstepTest, ExactlyAHundredGivesNoEmptyMessageAfterIt) {
    start();
    TestClient& c = joinSystem(u"Hundred");
    arrive(c);
    addObjects(c, 100, 100);
    EXPECT_EQ(counts(substeps(c)), std::vector<int>{100});
}

TEST_F(SubstepTest, NothingMovingGivesOneEmptyMessage) {
    start();
    TestClient& c = joinSystem(u"Still");
    arrive(c);
    addObjects(c, 20, 0);
    EXPECT_EQ(counts(substeps(c)), std::vector<int>{0});
}

TEST_F(SubstepTest, HeldOrDestroyedObjectsAndNonMoversAreLeftOut) {
    start();
    TestClient& c = joinSystem(u"Picky");
    arrive(c);
    addObjects(c, 3, 3);
    World& w = host->world();
    std::vector<ServerObject*> objects;
    hosted(c)->knownObjects.forEach([&](std::uint32_t id) {
        if (id != hosted(c)->objectId)
            objects.push_back(w.objectById(id));
    });
    ASSERT_EQ(objects.size(), 3u);
    objects[0]->holderId = hosted(c)->objectId;
    objects[1]->flags |= object_flag::DESTROYED;
    objects[2]->subStepMotion = 0;
    EXPECT_EQ(counts(substeps(c)), std::vector<int>{0});
}

TEST_F(SubstepTest, StockAndUnreadyClientsGetNone) {
    start();
    TestClient& stock = join(u"Stock");
    arrive(stock);
    TestClient& unready = joinSystem(u"Unready");
    addObjects(stock, 5, 5);
    EXPECT_TRUE(substeps(stock).empty());
    EXPECT_TRUE(unready.messagesWithCode(0xF2).empty());
}

TEST_F(SubstepTest, AFastGameSendsThemBetweenFullFrames) {
    GameHost::Options o = baseOptions();
    o.stepMultiplier = 4;
    start(o);
    TestClient& c = joinSystem(u"Runner");
    arrive(c);
    c.payloads.clear();
    turns(10);
    // Three sub-steps a frame each send at least the empty message.
    EXPECT_GE(c.count(0xF2), 20u);
}

} // namespace
} // namespace qor::server::test

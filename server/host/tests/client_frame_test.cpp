// One client's frame, by the bookkeeping it leaves: which objects the client
// is known to hold, with the margins by which objects enter and leave sight.

#include "server/host/tests/host_fixture.h"

#include "qor/net/update_stream.h"

#include <optional>
#include <vector>

namespace qor::server::test {
namespace {

class ClientFrameTest : public HostTest {
protected:
    HostedPlayer* client = nullptr;
    ServerObject* unit = nullptr;

    void SetUp() override {
        start();
        qor::net::ClientAccept a = acceptFor(u"Alice");
        const Bytes bytes = qor::net::encodeToBytes(a);
        host->handleClientMessages(1, bytes.data(), bytes.size());
        const Bytes arrival{0xAD, 0xC0};
        host->handleClientMessages(1, arrival.data(), arrival.size());
        client = &host->clients.at(1);
        unit = host->playerObject(1);
        ASSERT_NE(unit, nullptr);
        unit->playerData->viewX = unit->x;
        unit->playerData->viewY = unit->y;
        host->world().updateGrid();
    }
    // A crate the given distance beyond the right edge of the view.
    ServerObject& crateBeyondEdge(float beyond) {
        ServerObject* o = host->world().createObject(things, "Crate", unit->x + 320 + beyond, unit->y);
        o->classes |= object_class::SIMPLE;
        host->world().updateGrid();
        return *o;
    }
    void frameAt(std::uint32_t frame) {
        host->world().frame = frame;
        host->sendClientFrame(*client);
    }
};

TEST_F(ClientFrameTest, ObjectsEnterWithinOneHundredAndLeaveBeyondOneHundredTwentyEight) {
    ServerObject& far = crateBeyondEdge(110 + 20); // its box starts 110 beyond the edge
    ServerObject& near = crateBeyondEdge(90);
    frameAt(8);
    EXPECT_FALSE(client->knownObjects.contains(far.id));
    EXPECT_TRUE(client->knownObjects.contains(near.id));
    EXPECT_TRUE(near.knownTo & 1);
    // Shown once, it stays until it is beyond the keep margin.
    host->world().moveObject(near, nullptr, unit->x + 320 + 110 + 20, unit->y);
    frameAt(9);
    EXPECT_TRUE(client->knownObjects.contains(near.id));
    host->world().moveObject(near, nullptr, unit->x + 320 + 150 + 20, unit->y);
    frameAt(16); // no sweep on this frame
    EXPECT_TRUE(client->knownObjects.contains(near.id));
    frameAt(24);
    EXPECT_FALSE(client->knownObjects.contains(near.id));
    EXPECT_FALSE(near.knownTo & 1);
    EXPECT_TRUE(static_cast<std::uint32_t>(near.resendMask) & 1);
}

TEST_F(ClientFrameTest, WatchingPlayersGetTheCameraObserversTheirOwnUnit) {
    unit->classes |= object_class::COMPLEX;
    unit->playerData->stateFlags |= 0x2;
    frameAt(8);
    EXPECT_FALSE(client->knownObjects.contains(unit->id));
    unit->playerData->stateFlags = (unit->playerData->stateFlags & ~0x2u) | 0x1;
    unit->resendMask = -1;
    host->world().updateGrid();
    frameAt(9);
    EXPECT_TRUE(client->knownObjects.contains(unit->id));
}

TEST_F(ClientFrameTest, MonitoredObjectsOutsideTheViewAreRefreshedInTurn) {
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < 4; ++i) {
        ServerObject& o = crateBeyondEdge(1000.0f + 60.0f * static_cast<float>(i));
        host->world().monitor(*unit, o, 1);
        ids.push_back(o.id);
    }
    ASSERT_EQ(unit->playerData->monitored.size(), 4u);
    std::vector<std::uint32_t> listed;
    for (const MonitoredObject& m : unit->playerData->monitored)
        listed.push_back(m.id);
    std::vector<std::uint32_t> refreshedAt, order;
    for (std::uint32_t f = 1; f <= 48; ++f) {
        const std::uint32_t next = unit->playerData->monitored.front().id;
        frameAt(f);
        if (client->lastMonitorRefresh == f) {
            refreshedAt.push_back(f);
            order.push_back(next);
        }
    }
    EXPECT_EQ(refreshedAt, (std::vector<std::uint32_t>{16, 32, 48}));
    // In list order, each refreshed one going to the end.
    EXPECT_EQ(order, (std::vector<std::uint32_t>{listed[0], listed[1], listed[2]}));
    EXPECT_TRUE(client->knownObjects.contains(listed[0]));
    EXPECT_FALSE(client->knownObjects.contains(listed[3]));
}

TEST_F(ClientFrameTest, AClientWithoutItsUnitIsSentNothing) {
    const std::uint32_t id = unit->id;
    host->world().eraseObject(id);
    unit = nullptr;
    EXPECT_NO_THROW(frameAt(8));
}

TEST_F(ClientFrameTest, SlotResetMakesMapObjectsOweOnlyTheirChangedState) {
    ServerObject& crate = crateBeyondEdge(0);
    crate.classes |= object_class::IMMOBILE;
    crate.animStateDirty = crate.flagsDirty = crate.zDirty = 0;
    crate.resendMask = 0;
    host->resetSlotState(0);
    EXPECT_TRUE(static_cast<std::uint32_t>(crate.resendMask) & 1);
    EXPECT_EQ(crate.animStateDirty & 1, 0u);
    EXPECT_EQ(crate.flagsDirty & 1, 0u);
    crate.animState = 3;
    crate.z = 5;
    host->resetSlotState(0);
    EXPECT_EQ(crate.animStateDirty & 1, 1u);
    EXPECT_EQ(crate.zDirty & 1, 1u);
}

// The player's own record tells his client the animation to draw (the
// byte after the state) and its frame in the extra byte, none where the
// client times the animation itself: the fall and the body of a dead
// player, a cast with its frame.
TEST_F(HostTest, ThePlayersRecordCarriesHisAnimationAndItsFrame) {
    start();
    TestClient& a = join(u"Alice");
    arrive(a);
    ServerObject* unit = host->playerObject(1);
    ASSERT_NE(unit, nullptr);
    const struct {
        std::uint8_t action;
        std::uint8_t animation;
        std::optional<std::uint8_t> frame;
    } cases[] = {{3, 1, std::nullopt}, {4, 2, std::nullopt}, {0, 4, std::nullopt}, {2, 21, 3}};
    for (const auto& c : cases) {
        unit->playerData->action = c.action;
        unit->playerData->animFrame = 3;
        a.payloads.clear();
        turn();
        const auto streams = a.messagesWithCode(0xA4);
        ASSERT_FALSE(streams.empty()) << int(c.action);
        qor::net::AliasTable aliases{};
        const qor::net::UpdateStream stream =
            qor::net::readUpdateStream(streams.back().data(), streams.back().size(), aliases, host->world().frame,
                                       [](std::uint16_t, std::uint16_t) { return std::optional<std::uint32_t>(0); });
        EXPECT_EQ(stream.header.playerState, c.animation) << "action " << int(c.action);
        EXPECT_EQ(stream.header.hasExtra ? std::optional<std::uint8_t>(stream.header.extra) : std::nullopt, c.frame)
            << "action " << int(c.action);
    }
}

TEST(MessageOfTheDay, LinesAreReflowedAtTwoHundredFiftyFiveBytes) {
    const std::string line300(300, 'a');
    const std::string out = reflowNotice(line300);
    EXPECT_EQ(out, std::string(255, 'a') + "\n" + std::string(45, 'a'));
    EXPECT_EQ(reflowNotice(std::string(255, 'b')), std::string(255, 'b'));
    // A three-byte character that would end past 255 starts the next line.
    const std::string euro = "\xE2\x82\xAC";
    const std::string text = std::string(254, 'c') + euro;
    EXPECT_EQ(reflowNotice(text), std::string(254, 'c') + "\n" + euro);
}

} // namespace
} // namespace qor::server::test

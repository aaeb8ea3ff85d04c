// The host's per-frame upkeep of its clients: status reports, view resets,
// the hook for objects shown at another scale, and the edit session's
// world switches.

#include "server/host/tests/host_fixture.h"

#include <algorithm>

namespace qor::server::test {
namespace {

TEST_F(HostTest, StaminaAndItemEnchantmentAreReportedWhenTheyChange) {
    start();
    TestClient& a = join(u"Alice");
    arrive(a);
    ServerObject* unit = host->playerObject(hosted(a)->peer);
    ASSERT_NE(unit, nullptr);
    PlayerData& pd = *unit->playerData;
    turns(2);
    EXPECT_EQ(a.count(0x47), 0u);
    EXPECT_EQ(a.count(0x5B), 0u);

    pd.stamina = 55;
    pd.staminaChanged = 1;
    pd.itemEnchantment = 0x08;
    turns(3);
    EXPECT_EQ(a.messagesWithCode(0x47), (std::vector<Bytes>{{0x47, 55}}));
    EXPECT_EQ(a.messagesWithCode(0x5B), (std::vector<Bytes>{{0x5B, 0x08}}));
    EXPECT_EQ(pd.staminaChanged, 0);

    // Told once: the same values again send nothing.
    pd.stamina = 60;
    turns(3);
    EXPECT_EQ(a.count(0x47), 1u);
    EXPECT_EQ(a.count(0x5B), 1u);
    pd.itemEnchantment = 0;
    turns(3);
    EXPECT_EQ(a.messagesWithCode(0x5B).back(), (Bytes{0x5B, 0x00}));
}

TEST_F(HostTest, QuestGamesTellEachClientThePartysLivesKeysAndHealth) {
    start();
    TestClient& a = join(u"Alice");
    arrive(a);
    TestClient& b = join(u"Bob");
    arrive(b);
    ServerObject* bob = host->playerObject(hosted(b)->peer);
    ASSERT_NE(bob, nullptr);
    const auto id0 = static_cast<std::uint8_t>(bob->id), id1 = static_cast<std::uint8_t>(bob->id >> 8);
    auto gauntlet = [&](TestClient& c) {
        std::vector<Bytes> out;
        for (Bytes& m : c.messagesWithCode(0xF0))
            if (m.size() == 5 && m[3] == id0 && m[4] == id1)
                out.push_back(m);
        return out;
    };
    turns(2);
    EXPECT_TRUE(gauntlet(a).empty()); // not a quest yet

    host->world().flags |= world_flag::Quest;
    bob->playerData->extraLives = 3;
    ServerObject* key = host->world().createObject(things, "GoldKey", bob->x, bob->y);
    ASSERT_NE(key, nullptr);
    bob->inventory.push_back(key->id);
    turns(3);
    const std::vector<Bytes> told{{0xF0, 0x04, 3, id0, id1}, {0xF0, 23, 1, id0, id1}};
    EXPECT_EQ(gauntlet(a), told);
    EXPECT_EQ(gauntlet(b), told); // the player itself too
    turns(2);
    EXPECT_EQ(gauntlet(a).size(), 2u); // told once

    // A change of health reaches the other members in percent.
    bob->health = static_cast<std::uint16_t>(bob->maxHealth / 2);
    turns(3);
    const Bytes member{0xC4, 0x0C, id0, id1, 50};
    const auto health = [&](TestClient& c) {
        const auto all = c.messagesWithCode(0xC4);
        return std::count(all.begin(), all.end(), member);
    };
    EXPECT_EQ(health(a), 1);
    EXPECT_EQ(health(b), 0);
}

class UpkeepTest : public HostTest {
protected:
    HostedPlayer* client = nullptr;
    ServerObject* unit = nullptr;

    void SetUp() override {
        start();
        const Bytes bytes = qor::net::encodeToBytes(acceptFor(u"Alice"));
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
    ServerObject& crateNear(float dx) {
        ServerObject* o = host->world().createObject(things, "Crate", unit->x + dx, unit->y);
        o->classes |= object_class::SIMPLE;
        host->world().updateGrid();
        return *o;
    }
    void frameAt(std::uint32_t frame) {
        host->world().frame = frame;
        host->sendClientFrame(*client);
    }
};

TEST_F(UpkeepTest, ViewResetForgetsMovingObjectsAndMarksAllOwed) {
    ServerObject& crate = crateNear(60);
    ServerObject& fixed = crateNear(-60);
    fixed.classes |= object_class::IMMOBILE;
    ServerObject& ghoul = *host->world().createObject(things, "Ghoul", unit->x, unit->y + 60);
    ghoul.classes |= object_class::SIMPLE;
    host->world().updateGrid();
    frameAt(8);
    ASSERT_TRUE(client->knownObjects.contains(crate.id));
    ASSERT_TRUE(client->knownObjects.contains(ghoul.id));
    ASSERT_EQ(static_cast<std::uint32_t>(crate.resendMask) & 1, 0u);

    // A reset for another player's id touches nothing of this client.
    host->world().viewResets.push_back(unit->id + 1000);
    host->updateClients();
    EXPECT_TRUE(client->knownObjects.contains(crate.id));

    crate.resendMask = ghoul.resendMask = fixed.resendMask = 0;
    host->resetView(*client);
    EXPECT_FALSE(client->knownObjects.contains(crate.id));
    EXPECT_EQ(crate.knownTo & 1, 0u);
    EXPECT_TRUE(client->knownObjects.contains(ghoul.id));
    EXPECT_TRUE(ghoul.knownTo & 1);
    for (const ServerObject* o : {&crate, &ghoul, &fixed})
        EXPECT_TRUE(static_cast<std::uint32_t>(o->resendMask) & 1);
}

TEST_F(UpkeepTest, QueuedViewResetIsTakenInTheFrameWork) {
    ServerObject& crate = crateNear(60);
    frameAt(8);
    ASSERT_TRUE(client->knownObjects.contains(crate.id));
    host->world().viewResets.push_back(unit->id);
    crate.resendMask = 0;
    // Out of the game for this frame, so that no frame shows the crate again.
    client->inGame = false;
    host->updateClients();
    EXPECT_TRUE(host->world().viewResets.empty());
    EXPECT_FALSE(client->knownObjects.contains(crate.id));
    EXPECT_TRUE(static_cast<std::uint32_t>(crate.resendMask) & 1);
}

TEST_F(UpkeepTest, ObjectsAtAnotherDrawScaleAreAnnouncedOnceWhenFirstShown) {
    std::vector<std::uint32_t> shown;
    host->options.onObjectShown = [&](GameHost&, std::uint8_t peer, ServerObject& o) {
        EXPECT_EQ(peer, 1);
        shown.push_back(o.id);
    };
    ServerObject& big = crateNear(60);
    big.altShape.make().drawScale = 2.0f;
    ServerObject& plain = crateNear(-60);
    plain.altShape.make().drawScale = 1.0f;
    ServerObject& other = crateNear(120);
    frameAt(8);
    EXPECT_EQ(shown, (std::vector<std::uint32_t>{big.id}));
    big.resendMask = -1;
    frameAt(9);
    EXPECT_EQ(shown.size(), 1u);
    (void)other;
}

TEST_F(UpkeepTest, EditSessionSwitchesReachTheWorld) {
    World& w = host->world();
    host->setPlayersImmortal(true);
    host->setEditHold(true);
    EXPECT_TRUE(host->playersImmortal && w.playersImmortal == 1);
    EXPECT_TRUE(host->editHold && w.editHold == 1);
    host->setPlayersImmortal(false);
    EXPECT_TRUE(!host->playersImmortal && w.playersImmortal == 0);
    EXPECT_EQ(w.editHold, 1); // each switch on its own
    host->setEditHold(false);
    EXPECT_TRUE(!host->editHold && w.editHold == 0);
}

} // namespace
} // namespace qor::server::test

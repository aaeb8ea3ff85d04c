// Character saves to clients: one "SAVEDATA" in flight per slot until the
// client answers it, the requests that are refused, and the checkpoint's
// notices to the client.

#include "server/host/tests/host_fixture.h"

#include <algorithm>

namespace qor::server::test {
namespace {

class CharacterSaveTest : public HostTest {
protected:
    std::uint8_t peerOf(const TestClient& c) { return c.connection.channel.peerId; }
    // The save transfers the host has out to a peer.
    std::vector<std::vector<std::uint8_t>> savesTo(std::uint8_t peer) {
        std::vector<std::vector<std::uint8_t>> out;
        for (const auto& slot : host->xfers_.outgoing())
            if (slot.size != 0 && slot.peer == peer && slot.name == "SAVEDATA" && slot.kind == 2) {
                std::vector<std::uint8_t> bytes;
                for (const auto& chunk : slot.chunks)
                    bytes.insert(bytes.end(), chunk.bytes.begin(), chunk.bytes.end());
                out.push_back(std::move(bytes));
            }
        return out;
    }
    static std::size_t saveNotices(const TestClient& c, std::uint8_t value) {
        std::size_t n = 0;
        for (const Bytes& m : c.messagesWithCode(0xF0))
            n += m.size() == 3 && m[1] == 28 && m[2] == value;
        return n;
    }
};

TEST_F(CharacterSaveTest, WithoutCharacterSavingARequestGetsEightZeroBytesOnceUntilAnswered) {
    start();
    TestClient& c = join(u"Saver");
    arrive(c);
    c.send({0xC1, 0, 0});
    c.send({0xC1, 0, 0});
    turns(2);
    auto saves = savesTo(peerOf(c));
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0], Bytes(8, 0));
    const std::uint32_t bit = 1u << (hosted(c)->slot & 31);
    EXPECT_EQ(host->saveSentSlots, bit);

    // The answer frees the slot and tells the client no save is under way.
    c.send({0xF0, 27});
    turns(3);
    EXPECT_EQ(host->saveSentSlots, 0u);
    EXPECT_EQ(saveNotices(c, 0), 1u);
    c.send({0xC1, 0, 0});
    turns(2);
    EXPECT_EQ(host->saveSentSlots, bit);
}

TEST_F(CharacterSaveTest, ANoticeClientGetsEightZeroBytesEvenWhenCharactersAreSaved) {
    GameHost::Options o = baseOptions();
    o.characterSaving = 1;
    start(o);
    TestClient& c = join(u"Stock");
    arrive(c);
    host->noticeClients[peerOf(c)] = {};
    c.send({0xC1, 0, 0});
    turns(2);
    auto saves = savesTo(peerOf(c));
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0], Bytes(8, 0));
}

TEST_F(CharacterSaveTest, AQuestRequestOutOfTurnDropsTheClientWithoutNotice) {
    start();
    host->world().flags |= world_flag::Quest;
    TestClient& early = join(u"Early", 0, true);
    ASSERT_NE(hosted(early), nullptr);
    // Not in the game yet.
    early.send({0xC1, 0, 0});
    turns(2);
    EXPECT_EQ(hosted(early), nullptr);
    EXPECT_EQ(early.count(0xC5), 0u); // reason 2 closes without the kick notification

    // In the game, but its character file is still awaited.
    TestClient& pending = join(u"Pending", 0, true);
    arrive(pending);
    ASSERT_NE(hosted(pending), nullptr);
    EXPECT_TRUE(host->world().objectById(hosted(pending)->objectId)->playerData->loading);
    pending.send({0xC1, 0, 0});
    turns(2);
    EXPECT_EQ(hosted(pending), nullptr);
}

TEST_F(CharacterSaveTest, AFullTransferChannelLeavesTheSlotFree) {
    GameHost::Options o = baseOptions();
    o.characterSaving = 1;
    start(o);
    TestClient& c = join(u"Crowded");
    arrive(c);
    // Every outgoing transfer slot taken.
    for (std::size_t i = 0; i < qor::net::XferChannel::kSlots; ++i)
        ASSERT_TRUE(host->xfers_.send(200, 2, "OTHER", Bytes(10, 1)));
    EXPECT_FALSE(host->sendSaveData(peerOf(c), *hosted(c), Bytes(8, 0)));
    EXPECT_EQ(host->saveSentSlots, 0u);
}

TEST_F(CharacterSaveTest, ASaveToAPeerWithoutAClientOrToTheHostsOwnIsRefused) {
    start();
    EXPECT_FALSE(host->sendCharacterSaveTo(77));
    TestClient& c = join(u"Remote");
    arrive(c);
    host->localClientKnown = true;
    const auto e = host->peerEndpoint(peerOf(c));
    ASSERT_TRUE(e);
    host->localClientAddress = e->address;
    host->localClientPort = e->port;
    EXPECT_FALSE(host->sendCharacterSaveTo(peerOf(c)));
}

TEST_F(CharacterSaveTest, ModeFlagsOfAClientComeFromTheHook) {
    GameHost::Options o = baseOptions();
    o.playerModeFlags = [](GameHost&, std::uint8_t, const HostedPlayer&, std::uint32_t flags) {
        return flags | world_flag::Quest;
    };
    start(o);
    TestClient& c = join(u"Mode");
    const std::uint32_t world = host->world().flags;
    EXPECT_EQ(host->clientModeFlags(peerOf(c)), world | world_flag::Quest);
    EXPECT_EQ(host->clientModeFlags(99), world);
}

} // namespace
} // namespace qor::server::test

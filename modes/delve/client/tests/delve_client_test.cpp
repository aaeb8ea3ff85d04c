// The Delving mode's client over a real protocol client: messages fed
// through the client's handler table change its state, refused ones change
// nothing, the choices go out on the reliable channel, and a handler that
// outlives its client does nothing.

#include "modes/delve/client/delve_client.h"

#include "client/headless_client.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qor::client {
namespace {

namespace dm = qor::server::delvemap;
using Bytes = std::vector<std::uint8_t>;

struct Rig {
    HeadlessClient client{PlayerProfile{}, nullptr, {}, {}};
    std::unique_ptr<DelveClient> delve = std::make_unique<DelveClient>(client);
    std::vector<Bytes> sent;

    Rig() {
        client.messageTap = [this](bool outgoing, std::span<const std::uint8_t> m) {
            if (outgoing)
                sent.emplace_back(m.begin(), m.end());
        };
    }
    // As the client's pump hands a received message on.
    void receive(const Bytes& message) {
        const auto it = client.modeHandlers.find(message.at(0));
        ASSERT_NE(it, client.modeHandlers.end());
        it->second(message);
    }
};

dm::RunMap aMap(std::uint16_t depth) {
    dm::RunMap map;
    map.depth = depth;
    map.current.biome = "crypt";
    return map;
}

TEST(DelveClient, RunMapsAndResets) {
    Rig rig;
    EXPECT_FALSE(rig.delve->runMap);
    EXPECT_EQ(rig.delve->objective, dm::Objective{});

    // A run map without its fork flag is refused whole.
    Bytes noFlag = dm::runMapMessage(aMap(3));
    noFlag.pop_back();
    noFlag[2] = static_cast<std::uint8_t>(noFlag.size() - 4);
    rig.receive(noFlag);
    EXPECT_FALSE(rig.delve->runMap);
    EXPECT_EQ(rig.delve->mapVersion, 0u);

    rig.receive(dm::runMapMessage(aMap(3)));
    ASSERT_TRUE(rig.delve->runMap);
    EXPECT_EQ(rig.delve->runMap->depth, 3);
    EXPECT_EQ(rig.delve->mapVersion, 1u);

    rig.receive(dm::recordsMessages(std::vector<dm::RecordRow>{dm::RecordRow{4, 1, "d", "h", {}}}, 10)[0]);
    rig.receive(dm::campfireOfferMessage(std::vector<std::uint16_t>{0x0105}));
    rig.receive(dm::altarOfferMessage(std::vector<std::uint16_t>{0x0002}));
    rig.receive(dm::objectiveMessage({1, 0, 2, 10, -1, "Purge"}));
    EXPECT_EQ(rig.delve->objectiveVersion, 1u);

    rig.receive(dm::resetMessage());
    EXPECT_FALSE(rig.delve->runMap);
    EXPECT_EQ(rig.delve->mapVersion, 2u);
    EXPECT_TRUE(rig.delve->campfireOffer.empty());
    EXPECT_TRUE(rig.delve->altarOffer.empty());
    EXPECT_EQ(rig.delve->objective, dm::Objective{});
    EXPECT_EQ(rig.delve->objectiveVersion, 1u);
    EXPECT_EQ(rig.delve->records.size(), 1u);
}

TEST(DelveClient, OffersAndChoices) {
    Rig rig;
    rig.receive(dm::altarOfferMessage(std::vector<std::uint16_t>{0x0001, 0x0203}));
    ASSERT_EQ(rig.delve->altarOffer, (std::vector<std::uint16_t>{0x0001, 0x0203}));
    // Blessing 9 refuses the offer; the one before stays.
    rig.receive(Bytes{0xF4, 7, 5, 0, 2, 1, 0, 9, 0});
    EXPECT_EQ(rig.delve->altarOffer, (std::vector<std::uint16_t>{0x0001, 0x0203}));

    rig.delve->chooseBlessing(2);
    EXPECT_TRUE(rig.sent.empty());
    EXPECT_EQ(rig.delve->altarOffer.size(), 2u);
    rig.delve->chooseBlessing(3);
    ASSERT_EQ(rig.sent.size(), 1u);
    EXPECT_EQ(rig.sent[0], (Bytes{0xF4, 8, 1, 0, 3}));
    EXPECT_TRUE(rig.delve->altarOffer.empty());

    rig.receive(dm::campfireOfferMessage(std::vector<std::uint16_t>{0x04C8}));
    rig.delve->chooseSpell(4);
    EXPECT_EQ(rig.sent.size(), 1u);
    rig.delve->chooseSpell(200);
    ASSERT_EQ(rig.sent.size(), 2u);
    EXPECT_EQ(rig.sent[1], (Bytes{0xF4, 5, 1, 0, 200}));
    EXPECT_TRUE(rig.delve->campfireOffer.empty());
    // The choices only a client sends change nothing when one comes in.
    rig.receive(dm::altarChoiceMessage(1));
    rig.receive(Bytes{0xF4, 0, 0, 0});
    rig.receive(Bytes{0xF4, 11, 0, 0});
    EXPECT_EQ(rig.delve->mapVersion, 0u);
}

// A records chunk of the given kind.
Bytes chunkOf(dm::MessageKind kind, const std::vector<dm::RecordRow>& rows) {
    Bytes m = dm::recordsMessages(rows, rows.size()).at(0);
    m[1] = static_cast<std::uint8_t>(kind);
    return m;
}

TEST(DelveClient, RecordsAppendAndStopAtAHundred) {
    Rig rig;
    const dm::RecordRow one{7, 2, "2026-12-29", "Hard", {{"Ann", 1}}};
    // A kind 10 that comes first appends to the empty board.
    rig.receive(chunkOf(dm::MessageKind::MoreRecords, {one}));
    ASSERT_EQ(rig.delve->records.size(), 1u);
    EXPECT_EQ(rig.delve->records[0], one);
    // A kind 6 starts the board again.
    rig.receive(chunkOf(dm::MessageKind::Records, {one, one}));
    EXPECT_EQ(rig.delve->records.size(), 2u);

    // 101 rows from a host that sends more than it should: 100 are kept.
    const std::vector<dm::RecordRow> ten(10, one);
    rig.receive(chunkOf(dm::MessageKind::Records, ten));
    for (int i = 0; i < 9; ++i)
        rig.receive(chunkOf(dm::MessageKind::MoreRecords, ten));
    EXPECT_EQ(rig.delve->records.size(), 100u);
    rig.receive(chunkOf(dm::MessageKind::MoreRecords, {one}));
    EXPECT_EQ(rig.delve->records.size(), 100u);
    // A refused chunk leaves the board as it was.
    rig.receive(Bytes{0xF4, 6, 2, 0, 1, 7});
    EXPECT_EQ(rig.delve->records.size(), 100u);
}

TEST(DelveClient, TheItemClassSwitch) {
    Rig rig;
    EXPECT_FALSE(rig.client.anyClassItems);
    rig.receive(Bytes{0xF4, 2, 0, 0});
    EXPECT_FALSE(rig.client.anyClassItems);
    rig.receive(dm::anyClassItemsMessage(1));
    EXPECT_TRUE(rig.client.anyClassItems);
    rig.receive(Bytes{0xF4, 2, 0, 0});
    EXPECT_TRUE(rig.client.anyClassItems);
    rig.receive(dm::anyClassItemsMessage(0));
    EXPECT_FALSE(rig.client.anyClassItems);
}

TEST(DelveClient, AHandlerThatOutlivesItsClientDoesNothing) {
    Rig rig;
    rig.delve.reset();
    ASSERT_TRUE(rig.client.modeHandlers.contains(0xF4));
    rig.receive(dm::anyClassItemsMessage(1));
    rig.receive(dm::runMapMessage(aMap(2)));
    EXPECT_FALSE(rig.client.anyClassItems);
    // A newer client replaces the handler.
    DelveClient second(rig.client);
    rig.receive(dm::runMapMessage(aMap(2)));
    EXPECT_EQ(second.mapVersion, 1u);
}

} // namespace
} // namespace qor::client

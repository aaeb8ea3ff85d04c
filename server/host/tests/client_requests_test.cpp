// Client requests that reach the world's rules: the touch of an object and
// the inventory requests the world's lock refuses.

#include "server/host/tests/host_fixture.h"

#include <algorithm>
#include <string>

namespace qor::server::test {
namespace {

Bytes withCode(std::uint8_t code, std::uint16_t ref) {
    return {code, static_cast<std::uint8_t>(ref), static_cast<std::uint8_t>(ref >> 8)};
}

class ClientRequestTest : public HostTest {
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
        ASSERT_TRUE(client->inGame);
    }
    void request(const Bytes& m) { host->handleClientMessages(1, m.data(), m.size()); }
};

TEST_F(ClientRequestTest, TouchRunsTheTargetsTouchWithThePlayerOnlyWhenAllowed) {
    ServerObject* drain = host->world().createObject(things, "ManaDrain", unit->x + 30, unit->y);
    ASSERT_NE(drain, nullptr);
    ASSERT_TRUE(drain->collides);
    unit->playerData->mana = 50;
    request(withCode(0x7B, static_cast<std::uint16_t>(drain->id)));
    EXPECT_EQ(unit->playerData->mana, 45);

    // Refused: touch switch off, target being destroyed, player observing,
    // trading, in a dialog; an unknown target is skipped.
    struct Case {
        const char* what;
        void (*set)(ServerObject& player, ServerObject& target);
    };
    const Case cases[] = {
        {"touch off", [](ServerObject&, ServerObject& t) { t.collides = 0; }},
        {"destroyed", [](ServerObject&, ServerObject& t) { t.flags |= object_flag::DESTROYED; }},
        {"observing", [](ServerObject& p, ServerObject&) { p.playerData->stateFlags |= 0x1; }},
        {"trading", [](ServerObject& p, ServerObject&) { p.playerData->tradeId = 99; }},
        {"in a dialog", [](ServerObject& p, ServerObject&) { p.playerData->talkingTo = 99; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint32_t flags = drain->flags, state = unit->playerData->stateFlags;
        c.set(*unit, *drain);
        request(withCode(0x7B, static_cast<std::uint16_t>(drain->id)));
        EXPECT_EQ(unit->playerData->mana, 45);
        drain->collides = 1;
        drain->flags = flags;
        unit->playerData->stateFlags = state;
        unit->playerData->tradeId = 0;
        unit->playerData->talkingTo = 0;
    }
    request(withCode(0x7B, 0x7FFF));
    EXPECT_EQ(unit->playerData->mana, 45);
    request(withCode(0x7B, static_cast<std::uint16_t>(drain->id)));
    EXPECT_EQ(unit->playerData->mana, 40);
}

TEST_F(HostTest, InventoryLockRefusesPickingUp) {
    start();
    TestClient& a = join(u"Alice");
    arrive(a);
    ServerObject* unit = host->playerObject(hosted(a)->peer);
    ASSERT_NE(unit, nullptr);
    // Too heavy to carry: an unlocked request is answered with the refusal.
    ServerObject* sword = host->world().createObject(things, "Sword", unit->x + 10, unit->y);
    ASSERT_NE(sword, nullptr);
    sword->weight = 200;
    unit->carryCapacity = 10;
    // Unreliable sends share the frame's datagram: look for the bytes anywhere.
    const std::string key = "pickup.c:CarryingTooMuch";
    auto refusals = [&] {
        std::size_t n = 0;
        for (const Bytes& p : a.payloads)
            n += std::search(p.begin(), p.end(), key.begin(), key.end()) != p.end() ? 1 : 0;
        return n;
    };
    host->world().inventoryLock = 1;
    a.sendNow(withCode(0x73, static_cast<std::uint16_t>(sword->id)));
    turns(2);
    EXPECT_EQ(refusals(), 0u);
    host->world().inventoryLock = 0;
    a.sendNow(withCode(0x73, static_cast<std::uint16_t>(sword->id)));
    turns(2);
    EXPECT_EQ(refusals(), 1u);
}

// A client asks what a book holds: the host answers with the book's own
// number, and for a field guide with the creature's place in the guide.
class BookDataTest : public HostTest {};

TEST_F(BookDataTest, TheHostAnswersWhatABookOrAGuideHolds) {
    start();
    TestClient& c = join(u"Alice");
    arrive(c);
    ServerObject* book = host->world().createObject(things, "ManaDrain", 300, 300);
    ASSERT_NE(book, nullptr);
    book->rewardId = 17;
    struct Case {
        const char* what;
        const char* creature;
        std::uint8_t kind;
        std::uint8_t answer;
    };
    const Case cases[] = {
        {"a spell book's spell", nullptr, 1, 17},    {"the guide's last creature", "UrchinShaman", 2, 40},
        {"the guide's first creature", "Bat", 2, 1}, {"a creature the guide lacks", "Goblin", 2, 0},
        {"a guide about nothing", nullptr, 2, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        book->guideCreature = k.creature ? handlerAtom(k.creature) : nullptr;
        const std::size_t before = c.count(0xE2);
        c.send({0xE2, static_cast<std::uint8_t>(book->id), static_cast<std::uint8_t>(book->id >> 8), k.kind});
        turns(3);
        const std::vector<Bytes> answers = c.messagesWithCode(0xE2);
        ASSERT_EQ(answers.size(), before + 1);
        const Bytes expected{0xE2, static_cast<std::uint8_t>(book->id), static_cast<std::uint8_t>(book->id >> 8),
                             k.answer};
        EXPECT_EQ(answers.back(), expected);
    }
    // An object being destroyed, a short question, an unknown id: no answer.
    const std::size_t before = c.count(0xE2);
    c.send({0xE2, 0x34, 0x12, 1});
    book->flags |= object_flag::DESTROYED;
    c.send({0xE2, static_cast<std::uint8_t>(book->id), static_cast<std::uint8_t>(book->id >> 8), 1});
    turns(3);
    EXPECT_EQ(c.count(0xE2), before);
}

} // namespace
} // namespace qor::server::test

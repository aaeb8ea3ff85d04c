// The records of a client's update stream, read as its client reads them:
// which objects in view are sent (missiles too, which the object grid keeps
// apart) and the frame each record tells the client to draw.

#include "server/host/tests/host_fixture.h"

#include "server/world/monster_data.h"
#include "server/world/world.h"

#include "qor/net/update_stream.h"

#include <optional>
#include <string>
#include <vector>

namespace qor::server::test {
namespace {

qor::things::ThingDb recordThings() {
    qor::testdata::ThingDbBuilder b;
    for (const char* player : {"NewPlayer", "PlayerFemale"})
        b.addTypeOfClass(player, "PLAYER + COMPLEX", {"EXTENT = CIRCLE 10", "SPEED = 6"});
    b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
    b.addTypeOfClass("Ghoul", "MONSTER + COMPLEX",
                     {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate"});
    b.addTypeOfClass("Arrow", "MISSILE + COMPLEX", {"SUBCLASS = ARROW", "EXTENT = CIRCLE 2"});
    b.addTypeOfClass("Bolt", "MISSILE + COMPLEX", {"SUBCLASS = BOLT", "EXTENT = CIRCLE 2"});
    b.addTypeOfClass("Fireball", "MISSILE + COMPLEX", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("Pebble", "MISSILE + SIMPLE", {"EXTENT = CIRCLE 2"});
    // The arrow's twin without the missile class: the box lists hold it.
    b.addTypeOfClass("Dart", "COMPLEX", {"SUBCLASS = ARROW", "EXTENT = CIRCLE 2"});
    b.addFloor("Plain");
    b.addWall("Stone", 1, 20);
    return b.parsed();
}

class ClientRecordsTest : public HostTest {
protected:
    ClientRecordsTest() { things = recordThings(); }

    // Every record of the object in the client's update streams, in order.
    std::vector<qor::net::StreamRecord> recordsOf(const TestClient& c, std::uint32_t id) const {
        std::vector<qor::net::StreamRecord> out;
        const auto flags = [this](std::uint16_t, std::uint16_t type) -> std::optional<std::uint32_t> {
            if (type == 0 || type > things.types.size())
                return std::nullopt;
            return things.types[type - 1].classBits();
        };
        for (const Bytes& m : c.messagesWithCode(0xA4)) {
            qor::net::AliasTable aliases{};
            const qor::net::UpdateStream stream = qor::net::readUpdateStream(m.data(), m.size(), aliases, 0, flags);
            for (const qor::net::StreamRecord& r : stream.records)
                if (r.id == static_cast<std::uint16_t>(id))
                    out.push_back(r);
        }
        return out;
    }
    ServerObject& make(const char* type, float dx, std::uint16_t facing = 0) {
        ServerObject* unit = host->playerObject(hosted(*clients.front())->peer);
        EXPECT_NE(unit, nullptr);
        World& w = host->world();
        ServerObject* o = w.createObject(things, type, unit->x + dx, unit->y);
        EXPECT_NE(o, nullptr) << type;
        o->facing = facing;
        w.updateGrid();
        return *o;
    }
};

// A missile stands in the object grid's centre lists alone: every class of
// missile 60 units from a client is sent to it, as its twin without the
// missile class is; an arrow and a bolt are drawn by their direction (the
// facing over 8), other missiles carry no frame.
TEST_F(ClientRecordsTest, MissilesInViewAreSentWithTheFrameOfTheirDirection) {
    start();
    TestClient& alice = join(u"Alice");
    arrive(alice);
    const struct {
        const char* type;
        std::optional<std::uint8_t> frame;
    } cases[] = {{"Arrow", 200 / 8},
                 {"Bolt", 200 / 8},
                 {"Fireball", std::nullopt},
                 {"Pebble", std::nullopt},
                 {"Dart", std::nullopt}};
    for (const auto& c : cases) {
        ServerObject& o = make(c.type, 60, 200);
        const std::uint32_t id = o.id;
        alice.payloads.clear();
        turn();
        ASSERT_NE(host->world().objectById(id), nullptr) << c.type;
        const std::vector<qor::net::StreamRecord> records = recordsOf(alice, id);
        ASSERT_FALSE(records.empty()) << c.type << " never sent";
        const qor::net::StreamRecord& r = records.front();
        EXPECT_EQ(r.hasExtra ? std::optional<std::uint8_t>(r.extra) : std::nullopt, c.frame) << c.type;
        EXPECT_TRUE(hosted(alice)->knownObjects.contains(id)) << c.type;
        host->world().deleteObject(o);
        turns(2);
    }
}

// A creature's every record tells the frame of its animation, as it stands
// when the frame is sent.
TEST_F(ClientRecordsTest, ACreaturesRecordsCarryItsAnimationFrame) {
    start();
    TestClient& alice = join(u"Alice");
    arrive(alice);
    ServerObject& ghoul = make("Ghoul", 80);
    ASSERT_TRUE(ghoul.monsterData);
    alice.payloads.clear();
    std::vector<std::uint8_t> told;
    for (int i = 0; i < 40; ++i) {
        const auto frame = static_cast<std::uint8_t>(i % 7);
        ghoul.monsterData->animFrame = frame;
        ghoul.resendMask = -1; // a record every frame
        const std::size_t before = recordsOf(alice, ghoul.id).size();
        turn();
        const std::vector<qor::net::StreamRecord> records = recordsOf(alice, ghoul.id);
        ASSERT_GT(records.size(), before) << "frame " << i;
        const qor::net::StreamRecord& first = records[before];
        ASSERT_TRUE(first.hasExtra) << "frame " << i;
        told.push_back(first.extra);
        EXPECT_EQ(first.extra, frame) << "frame " << i;
    }
    EXPECT_EQ(told.size(), 40u);
}

} // namespace
} // namespace qor::server::test

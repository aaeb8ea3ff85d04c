// The live view: every character and creature of a real world in one Live
// message, its size limits, the members it reaches and those it skips.
#include "live_world_fixture.h"

#include "server/world/directions.h"
#include "server/world/handler_atom.h"
#include "server/world/monster_data.h"
#include "server/world/player_data.h"
#include "server/world/world.h"
#include "testdata/thing_db_builder.h"

namespace qor::server::testing {
namespace {

using mapedit::SessionLiveUnit;

const things::ThingDb& worldThings() {
    static const things::ThingDb db = [] {
        testdata::ThingDbBuilder b;
        b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
        b.addTypeOfClass("Ghoul", "MONSTER", {"EXTENT = CIRCLE 8"});
        b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = BOX 20 20"});
        return b.parsed();
    }();
    return db;
}

class LiveViewTest : public LiveWorldTest {
protected:
    ServerObject& thing(std::string_view type, float x, float y) {
        ServerObject* o = world->createObject(worldThings(), type, x, y);
        EXPECT_NE(o, nullptr);
        return *o;
    }
    ServerObject& hero(std::uint8_t id, float x, float y) {
        ServerObject& o = thing("Hero", x, y);
        o.playerData.make();
        host.player(id).objectId = o.id;
        host.player(id).playing = true;
        return o;
    }
    void ghouls(int n, std::string_view name = {}) {
        for (int i = 0; i < n; ++i) {
            ServerObject& g = thing("Ghoul", 100.0f + static_cast<float>(i), 200);
            if (!name.empty())
                g.name = handlerAtom(name);
        }
    }
    // The Live messages a player got since the last call, decoded.
    std::vector<std::vector<SessionLiveUnit>> lives(std::uint8_t id) {
        std::vector<std::vector<SessionLiveUnit>> out;
        for (const auto& m : takeKind(id, SessionKind::Live))
            out.push_back(mapedit::decodeSessionLive(m.payload.data(), m.payload.size()));
        return out;
    }
    std::size_t liveBytes(std::uint8_t id) {
        std::size_t n = 0;
        for (const auto& m : takeKind(id, SessionKind::Live))
            n += m.payload.size();
        return n;
    }
    // The step after the live view's interval.
    void later() { step(250); }
};

TEST_F(LiveViewTest, PlayersThenCreaturesWithTheirPoses) {
    joinAs(1, "Hal");
    host.add(2, "Sue", false);              // a stock client
    host.add(3, "Nob", false).peer = false; // no client record
    ServerObject& hal = hero(1, 50, 50);
    hal.x = 40000;
    hal.y = -40000.5f;
    hero(2, 321.9f, 654.1f);
    hero(3, 10, 10);
    hal.team = 3;
    hal.facing = 64;
    hal.playerData->armourClasses = 0x80000001;
    hal.playerData->weaponClasses = 0xFFFFFFFF;
    hal.playerData->stateFlags = 0x1; // out of play
    ServerObject& ghoul = thing("Ghoul", 500, 600);
    ghoul.facing = 128;
    ghoul.name = handlerAtom("Grim");
    ghoul.monsterData.make();
    ghoul.monsterData->stack[0].kind = 7;
    // Left out: carried, dead, destroyed, deleted this frame, no creature.
    thing("Ghoul", 1, 1).holderId = hal.id;
    thing("Ghoul", 1, 1).flags |= object_flag::DEAD;
    thing("Ghoul", 1, 1).flags |= object_flag::DESTROYED;
    thing("Ghoul", 1, 1).deleted = 1;
    thing("Crate", 1, 1);
    later();

    const auto got = lives(1);
    ASSERT_EQ(got.size(), 1u);
    const std::vector<SessionLiveUnit>& units = got[0];
    ASSERT_EQ(units.size(), 4u);
    EXPECT_EQ(units[0].objectId, hal.id);
    EXPECT_EQ(units[0].flags, 1 | 4);
    EXPECT_EQ(units[0].team, 3);
    EXPECT_EQ(units[0].x, 32000);
    EXPECT_EQ(units[0].y, -32000);
    EXPECT_EQ(units[0].name, "Hal");
    EXPECT_EQ(units[0].thingType, hal.typeId);
    EXPECT_EQ(units[0].pose, facingCode(64));
    EXPECT_EQ(units[0].playerValue1, 0x80000001u);
    EXPECT_EQ(units[0].playerValue2, 0xFFFFFFFFu);
    EXPECT_EQ(units[1].flags, 1 | 2) << "a stock client";
    EXPECT_EQ(units[1].x, 321);
    EXPECT_EQ(units[1].y, 654);
    EXPECT_EQ(units[2].flags, 1) << "no client record: one of ours";
    EXPECT_EQ(units[3].objectId, ghoul.id);
    EXPECT_EQ(units[3].flags, 0);
    EXPECT_EQ(units[3].name, "Grim");
    EXPECT_EQ(units[3].pose, facingCode(128) | (aiActionKind(ghoul) & 0x0F));
    EXPECT_EQ(units[3].extra, 7);

    // Not again before the interval; then again.
    step(100);
    EXPECT_TRUE(lives(1).empty());
    later();
    EXPECT_EQ(lives(1).size(), 1u);
}

TEST_F(LiveViewTest, SixHundredCreaturesStopAtTheLimits) {
    joinAs(1, "Hal");
    hero(1, 50, 50);
    struct Case {
        const char* what;
        std::string name;
        std::size_t creatures;
    };
    // 2 bytes, 26 for Hal; 14 and the name's length a creature.
    const std::string longName(30, 'g');
    for (const Case& c :
         {Case{"400 units", "", 399}, Case{"10,560 bytes", longName, (10560 - 2 - 26) / (14 + longName.size())}}) {
        SCOPED_TRACE(c.what);
        for (auto& [id, o] : world->objects)
            if (o.hasClass(object_class::MONSTER))
                o.flags |= object_flag::DESTROYED;
        ghouls(600, c.name);
        later();
        const auto all = takeKind(1, SessionKind::Live);
        ASSERT_EQ(all.size(), 1u);
        const auto units = mapedit::decodeSessionLive(all[0].payload.data(), all[0].payload.size());
        EXPECT_EQ(units.size(), 1 + c.creatures);
        EXPECT_LE(all[0].payload.size(), EditSessionDirector::liveByteLimit);
        EXPECT_EQ(all[0].payload.size(), 2 + 26 + c.creatures * (14 + c.name.size()));
    }
    // The byte limit: one more creature would pass it.
    EXPECT_GT(2 + 26 + ((10560 - 2 - 26) / (14 + longName.size()) + 1) * (14 + longName.size()), 10560u);
}

TEST_F(LiveViewTest, WhoGetsIt) {
    joinAs(1, "Hal");
    joinAs(2, "Ann");
    host.add(3, "Sue", false);
    hero(1, 50, 50);
    ghouls(600, std::string(30, 'g')); // a message of 12 game messages
    struct Case {
        std::size_t backlog;
        std::size_t gap;
        bool gets;
    };
    for (const Case c : {Case{0, 0, true}, Case{8, 0, true}, Case{9, 0, false}, Case{0, 9, false}, Case{8, 21, false},
                         Case{33, 0, false}}) {
        SCOPED_TRACE(::testing::Message() << c.backlog << " " << c.gap);
        host.backlogs[2] = c.backlog;
        host.gaps[2] = c.gap;
        later();
        EXPECT_EQ(!lives(2).empty(), c.gets);
        EXPECT_EQ(lives(1).size(), 1u);
    }
    EXPECT_TRUE(host.reliable[3].empty()) << "a stock client is no member to send to";
}

TEST_F(LiveViewTest, NoneWithTheLiveViewOff) {
    EditSessionDirector::Config c = workshopConfig();
    c.liveView = false;
    make(std::move(c));
    joinAs(1, "Hal");
    hero(1, 50, 50);
    ghouls(3);
    later();
    later();
    EXPECT_TRUE(lives(1).empty());
}

} // namespace
} // namespace qor::server::testing

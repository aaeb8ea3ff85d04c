#include "server/tests/player_rules_fixture.h"

#include "server/players/awards.h"
#include "server/world/script_host.h"

#include "testdata/map_builder.h"

#include <string>

namespace qor::server {
namespace {

// A map script host that runs nothing: the handlers reach the seams.
struct QuietScript : ScriptHost {
    void setFrame(std::uint32_t) override {}
    void resetBudget() override {}
    void runTimers(std::uint32_t) override {}
    void forgetObject(std::uint32_t) override {}
};

// Five squares of 100 units side by side along x, written by the map writer;
// polygon n has the handlers "EnterN" and "ExitN", polygon 4 is a secret area.
class RegionsTest : public test::PlayerRulesTest {
protected:
    QuietScript script;
    void SetUp() override {
        qor::testdata::MapBuilder b;
        for (std::uint32_t n = 0; n < 5; ++n) {
            const float x0 = static_cast<float>(n * 100), x1 = x0 + 99;
            const std::uint32_t id = n * 4 + 1;
            b.polygons.points.push_back({id, x0, 0});
            b.polygons.points.push_back({id + 1, x1, 0});
            b.polygons.points.push_back({id + 2, x1, 99});
            b.polygons.points.push_back({id + 3, x0, 99});
            qor::mapedit::Polygon poly;
            poly.corners = {id, id + 1, id + 2, id + 3};
            poly.playerEnter.name = "Enter" + std::to_string(n + 1);
            poly.monsterEnter.name = "Exit" + std::to_string(n + 1);
            poly.minimapGroup = static_cast<std::uint8_t>(10 + n);
            poly.flags = n == 3 ? qor::mapedit::polygon_flags::secretArea : 0;
            b.polygons.polygons.push_back(poly);
        }
        w().readMapSections(b.build(), things, w().flags, nullptr, nullptr, nullptr, 0, 0, {});
        ASSERT_EQ(w().polygons.size(), 5u);
        w().mapScript = &script;
    }
    void TearDown() override { w().mapScript = nullptr; }
    void stepTo(ServerObject& p, float x) {
        p.prevX = p.x;
        p.prevY = p.y;
        p.x = x;
        Fight f = sim.fight(1);
        w().updatePlayerRegion(f, p);
    }
};

TEST_F(RegionsTest, ExitThenEntryHandlers) {
    ServerObject& p = player(0, 1, 150, 50);
    Fight f = sim.fight(1);
    w().updatePlayerRegion(f, p); // the first placement runs no handler
    EXPECT_EQ(p.playerData->region, 2u);
    EXPECT_EQ(p.playerData->regionTag, 11);
    EXPECT_TRUE(seams.handlers.empty());
    w().updatePlayerRegion(f, p); // standing still
    stepTo(p, 160);               // moving inside the same polygon
    EXPECT_TRUE(seams.handlers.empty());
    stepTo(p, 450);
    const std::string who = "@" + std::to_string(p.id);
    EXPECT_EQ(seams.handlers, (std::vector<std::string>{"Exit2" + who, "Enter5" + who}));
    EXPECT_EQ(p.playerData->region, 5u);
    EXPECT_EQ(p.playerData->regionTag, 14);
    // Ground no polygon covers keeps the region.
    stepTo(p, 2000);
    EXPECT_EQ(p.playerData->region, 5u);
    EXPECT_EQ(seams.handlers.size(), 2u);
    // An old region that names no polygon: no exit, but the entry.
    p.playerData->region = 77;
    stepTo(p, 50);
    EXPECT_EQ(seams.handlers.back(), "Enter1" + who);
    EXPECT_EQ(seams.handlers.size(), 3u);
    // Without a map script no handler runs.
    w().mapScript = nullptr;
    stepTo(p, 250);
    EXPECT_EQ(seams.handlers.size(), 3u);
    EXPECT_EQ(p.playerData->region, 3u);
}

TEST_F(RegionsTest, SecretFoundOnceInQuests) {
    w().flags = world_flag::Quest;
    ServerObject& p = player(0, 1, 250, 50);
    ServerObject& q = player(1, 1, 250, 50);
    Fight f = sim.fight(1);
    w().updatePlayerRegion(f, p);
    w().updatePlayerRegion(f, q);
    w().clientMessages.clear();
    stepTo(p, 350);
    EXPECT_EQ(seams.soundCount(904), 1u);
    EXPECT_EQ(seams.secretsCounted, (std::vector<std::uint32_t>{p.id}));
    EXPECT_EQ(messagesTo(p.id),
              (std::vector<std::vector<std::uint8_t>>{informStringMessage("GeneralPrint:SecretFound", 0)}));
    EXPECT_EQ(messagesTo(q.id), (std::vector<std::vector<std::uint8_t>>{{0xA9, 0x14, static_cast<std::uint8_t>(p.id),
                                                                         static_cast<std::uint8_t>(p.id >> 8), 0, 0}}));
    EXPECT_EQ(w().polygons[3].flags & 1, 0u);
    // Not again: for the same player or another.
    stepTo(p, 250);
    stepTo(p, 350);
    stepTo(q, 350);
    EXPECT_EQ(seams.soundCount(904), 1u);
    EXPECT_EQ(w().polygons[3].visitedSlots, 0x3u);
}

TEST_F(RegionsTest, NoSecretsOutsideQuestsOrForVisitors) {
    w().flags = 0;
    ServerObject& p = player(0, 1, 250, 50);
    Fight f = sim.fight(1);
    w().updatePlayerRegion(f, p);
    stepTo(p, 350);
    EXPECT_EQ(seams.soundCount(904), 0u);
    EXPECT_EQ(w().polygons[3].flags & 1, 1u);
    // A slot that already visited finds nothing even in a quest.
    w().flags = world_flag::Quest;
    stepTo(p, 250);
    stepTo(p, 350);
    EXPECT_EQ(seams.soundCount(904), 0u);
}

} // namespace
} // namespace qor::server

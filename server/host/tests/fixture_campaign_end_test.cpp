// The fixture folder's campaigns can be played to their ends: each class's
// last map, and the party's CoopB, has a way out that ends the campaign of
// its class when a player walks onto it, and not before.

#include "server/host/tests/fixture_folder_host.h"
#include "server/world/seams/motion_seams.h"

#include <vector>

namespace qor::server::test {
namespace {

struct EndingsSeen : HostClient {
    std::vector<int> endings;
    void endGame(int classIndex) override { endings.push_back(classIndex); }
};

struct LastMap {
    const char* map;
    int classIndex;
};

class FixtureCampaignEndTest : public FixtureFolderHostTest, public ::testing::WithParamInterface<LastMap> {};

TEST_P(FixtureCampaignEndTest, TheWayOutEndsTheCampaignOfItsClass) {
    hostFolderMap(GetParam().map);
    EndingsSeen screen;
    host->world().hostClient = &screen;
    ServerObject* hal = arriveAs(u"Hal");
    ASSERT_NE(hal, nullptr);
    ServerObject* exit = find("Exit");
    ASSERT_NE(exit, nullptr) << GetParam().map << " has no way out";
    waitOutTheStartPause();
    // Standing at the start ends nothing.
    turns(30);
    EXPECT_TRUE(screen.endings.empty());
    // He steps onto it: the contact step of the next frame sees him there.
    host->world().placeObject(*hal, host->world().frame, exit->x, exit->y);
    host->world().seams->motion->queueContact(host->world(), *hal);
    for (int i = 0; i < 60 && screen.endings.empty(); ++i)
        turn();
    EXPECT_EQ(screen.endings, std::vector<int>{GetParam().classIndex}) << GetParam().map;
    // It ends once, however long he stands there.
    turns(60);
    EXPECT_EQ(screen.endings.size(), 1u);
    host->world().hostClient = nullptr;
}

INSTANTIATE_TEST_SUITE_P(LastMaps, FixtureCampaignEndTest,
                         ::testing::Values(LastMap{"War02a", 0}, LastMap{"Wiz01a", 1}, LastMap{"Con01a", 2},
                                           LastMap{"CoopB", 0}),
                         [](const auto& info) { return std::string(info.param.map); });

// War01a, not a last map, leads on instead of ending.
TEST_F(FixtureFolderHostTest, TheWarriorsFirstMapHasNoCampaignEnd) {
    hostFolderMap("War01a");
    EXPECT_EQ(find("PressurePlate"), nullptr);
}

} // namespace
} // namespace qor::server::test

// A newcomer's first state: which marks of the others it is told about.

#include "server/host/tests/host_fixture.h"

#include "server/world/camper_alarm.h"

#include <algorithm>

namespace qor::server::test {
namespace {

class ClientArrivalTest : public HostTest {};

TEST_F(ClientArrivalTest, ANewcomerSeesTheCampersMarkWhereTheAlarmRuns) {
    struct Case {
        const char* what;
        std::uint32_t gameFlags;
        std::uint32_t switches;
        bool told;
    };
    const Case cases[] = {
        {"elimination", 0x400, 0, true},
        {"capture the flag", 0x20, 0, true},
        {"deathmatch with the alarm switched on", 0x100, 0x2000, true},
        {"deathmatch without it", 0x100, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        clients.clear();
        GameHost::Options o = baseOptions();
        o.gameFlags = k.gameFlags;
        o.switches = k.switches;
        start(o);
        // The map chooses the game's mode; the case's mode is set on the world.
        host->world().flags = (host->world().flags & ~world_flag::ModeMask) | k.gameFlags;
        TestClient& camper = join(u"Camper");
        arrive(camper);
        ASSERT_NE(hosted(camper), nullptr);
        ServerObject* unit = host->world().objectById(hosted(camper)->objectId);
        ASSERT_NE(unit, nullptr);
        TestClient& late = join(u"Late");
        arrive(late);
        // The first state again (a client may ask twice), with the camper
        // marked at that moment.
        unit->playerData->camperMarked = 1;
        host->sendMotd(hosted(late)->peer);
        turns(2);
        const Bytes mark = interestingIdMessage(*unit, true);
        const std::vector<Bytes> got = late.messagesWithCode(mark[0]);
        EXPECT_EQ(std::count(got.begin(), got.end(), mark), k.told ? 1 : 0);
    }
}

} // namespace
} // namespace qor::server::test

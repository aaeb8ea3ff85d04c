// The host switches as the options window applies them, the switch word the
// console's set changes (and the world reads), and the listing summary.

#include "server/host/tests/host_fixture.h"

#include "server/world/player_data.h"
#include "server/world/world.h"

namespace qor::server::test {
namespace {

using Lines = std::vector<std::string>;

TEST_F(HostTest, TheUpdateRateGivesOneToFourStepsAFrame) {
    struct Row {
        std::int32_t rate;
        std::int32_t steps;
    };
    for (const Row& r : std::vector<Row>{{45, 1}, {60, 2}, {150, 4}, {0, 1}, {-90, 1}, {119, 3}}) {
        SCOPED_TRACE(r.rate);
        start();
        HostSwitches s = host->hostSwitches();
        s.updateRate = r.rate;
        host->applyHostSwitches(s);
        EXPECT_EQ(host->hostSwitches().updateRate, r.steps * 30);
        EXPECT_EQ(host->simulation().stepDivider.pendingPeriod, r.steps);
        ASSERT_TRUE(host->transport.extensionInfo.has_value());
        EXPECT_EQ(host->transport.extensionInfo->rateMultiplier, r.steps);
    }
}

TEST_F(HostTest, TheSwitchWordReachesTheWorldAndTheConsoleChangesIt) {
    GameHost::Options o = baseOptions();
    o.switches = 0x2 | 0x2000;
    start(o);
    World& w = host->world();
    // The world's item respawn and camper alarm read the host's word.
    EXPECT_EQ(w.ruleFlags, 0x2002u);
    struct Row {
        const char* line;
        Lines printed;
        std::uint32_t word;
    };
    const std::vector<Row> rows = {
        {"set weapons on", {"ParseCmd.c:weapons"}, 0x2003},
        {"set staffs ON", {"ParseCmd.c:staffs"}, 0x2013},
        {"set monsters on", {"ParseCmd.c:monsters"}, 0x2017},
        {"set monsters respawn on", {"ParseCmd.c:monsterrespawn"}, 0x201F},
        {"set monsters respawn maybe", {}, 0x201F},
        {"set weapon respawn off", {"ParseCmd.c:weaponsrespawn"}, 0x201D},
        // A bad switch word makes it the item switch of a type "respawn".
        {"set weapon respawn maybe", {"ParseCmd.c:invalidweapon"}, 0x201D},
        {"set weapons", {}, 0x201D},
        {"set staffs off", {"ParseCmd.c:staffs"}, 0x200D},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        host->listingChanged = false;
        const std::uint32_t before = host->options.switches;
        EXPECT_EQ(host->runCommand(r.line, 0), r.printed);
        EXPECT_EQ(host->options.switches, r.word);
        EXPECT_EQ(w.ruleFlags, r.word);
        EXPECT_EQ(host->listingChanged, before != r.word);
    }
    // Setting a bit that is set already is no news.
    host->listingChanged = false;
    host->setHostSwitch(0x1, true);
    EXPECT_FALSE(host->listingChanged);
}

TEST_F(HostTest, ItemRespawnAndTheCamperAlarmFromTheWindow) {
    start();
    World& w = host->world();
    HostSwitches s = host->hostSwitches();
    EXPECT_EQ(s.itemRespawn, 0);
    EXPECT_EQ(s.camperAlarm, 0);
    s.itemRespawn = 1;
    s.camperAlarm = 1;
    host->listingChanged = false;
    host->applyHostSwitches(s);
    EXPECT_EQ(w.ruleFlags & 0x2002u, 0x2002u);
    EXPECT_TRUE(host->listingChanged);
    EXPECT_EQ(host->hostSwitches().itemRespawn, 1);

    // Capture the flag always watches for campers: turning it off does nothing.
    host->setHostSwitch(0x2000, false);
    w.flags = (w.flags & ~world_flag::ModeMask) | world_flag::CaptureTheFlag;
    EXPECT_EQ(host->hostSwitches().camperAlarm, 1);
    s = host->hostSwitches();
    s.camperAlarm = 0;
    host->applyHostSwitches(s);
    EXPECT_EQ(host->hostSwitches().camperAlarm, 1);
    EXPECT_EQ(host->options.switches & 0x2000u, 0u);
}

TEST_F(HostTest, TheStoredSwitchesAreReportedBack) {
    start();
    HostSwitches s = host->hostSwitches();
    s.newElimination = 1;
    s.sendMotd = 0;
    s.mapCycle = 1;
    s.respawnSwitch = 1;
    s.lastingSpellSwitch = 1;
    s.mapVotes = 1;
    host->applyHostSwitches(s);
    HostSwitches back = host->hostSwitches();
    EXPECT_EQ(back, s);
    EXPECT_TRUE(host->mapCycleOn);
    EXPECT_TRUE(host->mapVotesOn);
    // A quest reports no new elimination and takes none.
    World& w = host->world();
    w.autoRespawn = 0;
    w.flags |= world_flag::Quest;
    host->applyHostSwitches(s);
    EXPECT_EQ(host->hostSwitches().newElimination, 0);
    EXPECT_EQ(w.autoRespawn, 0);
}

TEST_F(HostTest, TheLagNoticeGoesOutOnAChangeOrWhenAskedAgain) {
    start();
    TestClient& a = join(u"Alice");
    arrive(a);
    auto notices = [&] {
        std::size_t n = 0;
        for (const Bytes& p : a.payloads)
            for (std::size_t i = 0; i + 15 < p.size(); ++i)
                if (std::equal(p.begin() + i, p.begin() + i + 15, "report.c:MinCom"))
                    ++n;
        return n;
    };
    struct Row {
        std::int32_t level;
        std::uint8_t resend;
        std::size_t total;
        std::int32_t kept;
    };
    for (const Row& r : std::vector<Row>{{1, 0, 1, 1}, {1, 0, 1, 1}, {1, 1, 2, 1}, {9, 0, 2, 3}, {-4, 0, 2, 0}}) {
        SCOPED_TRACE(r.level);
        HostSwitches s = host->hostSwitches();
        s.lagCompensation = r.level;
        s.resendLag = r.resend;
        s.lagValue = -20;
        host->applyHostSwitches(s);
        turns(2);
        EXPECT_EQ(notices(), r.total);
        EXPECT_EQ(host->hostSwitches().lagCompensation, r.kept);
        EXPECT_EQ(host->hostSwitches().lagValue, 0);
    }
}

TEST_F(HostTest, TheListingSummary) {
    GameHost::Options o = baseOptions();
    o.gameName = "Twenty bytes of name";
    start(o);
    World& w = host->world();
    ListingSummary l = host->listingSummary();
    EXPECT_EQ(l.name, "Twenty bytes of");
    EXPECT_EQ(l.map, "arena");
    EXPECT_EQ(l.port, 18590);
    EXPECT_EQ(l.players, 0u);
    EXPECT_EQ(l.maxPlayers, 8u);
    EXPECT_EQ(l.modes, static_cast<std::uint16_t>(w.flags));
    EXPECT_EQ(l.access, 0);
    EXPECT_FALSE(l.minPing.has_value());
    EXPECT_EQ(l.filler, (std::array<std::uint8_t, 20>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(l.last, -1);

    join(u"Alice");
    AccessSettings a = host->accessSettings();
    a.passwordRequired = 1;
    a.password = "pw";
    a.refusedClasses = 0xFF;
    a.maxPing = 250;
    host->setAccessSettings(a);
    host->options.listedMode = world_flag::CaptureTheFlag;
    w.questStage = 7;
    l = host->listingSummary();
    EXPECT_EQ(l.players, 1u);
    EXPECT_EQ(l.access, 2);
    EXPECT_EQ(l.refusedClasses, 0x7);
    EXPECT_EQ(l.maxPing, std::optional<std::int64_t>(250));
    EXPECT_EQ(l.modes, static_cast<std::uint16_t>((w.flags & 0xE00F) | world_flag::CaptureTheFlag));
    EXPECT_EQ(l.questStage, 7);
    a.allowListOnly = 1;
    host->setAccessSettings(a);
    EXPECT_EQ(host->listingSummary().access, 1);
    // Reading it changes nothing.
    EXPECT_EQ(host->listingSummary(), host->listingSummary());
}

TEST_F(HostTest, CheatAbilityResetsTheWarriorsAlone) {
    start();
    TestClient& warrior = join(u"Warrior", 0);
    TestClient& wizard = join(u"Wizard", 1);
    arrive(warrior);
    arrive(wizard);
    World& w = host->world();
    ServerObject* fighter = w.objectById(hosted(warrior)->objectId);
    ServerObject* caster = w.objectById(hosted(wizard)->objectId);
    ASSERT_TRUE(fighter && caster);
    fighter->playerData->abilityState.fill(90);
    caster->playerData->abilityState.fill(90);
    host->runCommand("cheat ability", 0);
    EXPECT_EQ(fighter->playerData->abilityState[1], 90u); // not in a game that is not solo
    w.flags &= ~world_flag::Arena;
    EXPECT_EQ(host->runCommand("cheat ability", 0), Lines{});
    EXPECT_EQ(fighter->playerData->abilityState[1], 0u);
    EXPECT_EQ(caster->playerData->abilityState[1], 90u);
}

} // namespace
} // namespace qor::server::test

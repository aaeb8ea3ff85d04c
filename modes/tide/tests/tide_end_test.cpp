// A run's end on a real host: what everyone is told, the record filed, the
// results sent to this system's clients, the survivors kept safe; and the
// record's line, the results' order and the filing's edge cases.
#include "modes/tide/tests/tide_run_fixture.h"

#include "modes/tide/messages/tide_messages.h"
#include "server/world/server_object.h"

#include <cstdlib>
#include <ctime>

namespace qor::server::test {
namespace {

namespace tide = qor::modes::tide;

constexpr std::uint32_t kInvulnerable = 23;

TEST_F(TideRunTest, ARunLostAt125SecondsIsToldFiledAndSentAndItsSurvivorsKeptSafe) {
    ServerObject* ana = addPlayer(9, u"Ana");
    ASSERT_NE(ana, nullptr);
    TestClient& bea = joinSystem(u"Bea");
    arrive(bea);
    inArena();
    TideDirector::Runner& a = runnerFor(host->clients.at(9), 3, 4);
    a.weapons = {{0, 2, 0}, {2, 1, 0}};
    a.offer = {{0, 0, 3}};
    a.banked = 2;
    TideDirector::Runner& b = runnerFor(*hosted(bea), 5, 1);
    b.weapons.clear(); // the arena gave her the class's first weapon: an empty kit here
    director->stageStart = 30;
    world().frame = 30 + 125 * 30;
    world().clientMessages.clear();
    director->endRun(*host, false);
    EXPECT_EQ(director->endedAt, world().frame);
    EXPECT_EQ(director->endSeconds, 125u);
    EXPECT_FALSE(director->won);
    EXPECT_TRUE(toldAll("The tide has taken everyone, at 2:05."));
    EXPECT_TRUE(toldAll("0 elites slain; the night's guardian never came."));
    EXPECT_TRUE(toldAll("Ana: level 3, 4 slain (Sword 2, Arrows 1)"));
    EXPECT_TRUE(toldAll("Bea: level 5, 1 slain ()"));
    EXPECT_TRUE(toldAll("A run for the board: number 1 of the tide's best!"));
    EXPECT_TRUE(a.offer.empty());
    EXPECT_EQ(a.banked, 0);
    EXPECT_TRUE(b.offer.empty());
    const std::vector<TideRecord> kept = records->top(5);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].outcome, 0);
    EXPECT_EQ(kept[0].seconds, 125);
    EXPECT_EQ(kept[0].difficulty, "Adventurer");
    EXPECT_EQ(kept[0].date, TideDirector::utcDate(std::time(nullptr)));
    ASSERT_EQ(kept[0].party.size(), 2u);
    EXPECT_EQ(kept[0].party[0].name, "Bea") << "best first: level 5 before level 3";
    EXPECT_EQ(kept[0].party[1].name, "Ana");
    EXPECT_NE(ana->enchantments & (1u << kInvulnerable), 0u) << "kept safe while the results show";
    {
        // The board reads the same records, each as its table.
        lua_State* L = director->script->impl().L();
        lua_getglobal(L, "owner");
        lua_getfield(L, -1, "topRecords");
        lua_pushnumber(L, 5);
        ASSERT_EQ(lua_pcall(L, 1, 2, 0), 0) << lua_tostring(L, -1);
        ASSERT_EQ(lua_objlen(L, -2), 1u);
        lua_rawgeti(L, -2, 1);
        lua_getfield(L, -1, "kills");
        EXPECT_EQ(lua_tonumber(L, -1), 5);
        lua_getfield(L, -2, "party");
        lua_rawgeti(L, -1, 2);
        lua_getfield(L, -1, "class");
        EXPECT_STREQ(lua_tostring(L, -1), "warrior");
        EXPECT_STREQ(lua_tostring(L, 3), "") << "no site: no leaderboard line";
        lua_settop(L, 0);
        director->options.webHub = "hub.example";
        lua_getglobal(L, "owner");
        lua_getfield(L, -1, "topRecords");
        lua_pushnumber(L, 0);
        ASSERT_EQ(lua_pcall(L, 1, 2, 0), 0) << lua_tostring(L, -1);
        EXPECT_EQ(lua_objlen(L, -2), 0u);
        EXPECT_STREQ(lua_tostring(L, -1), "Full leaderboard at hub.example");
        lua_settop(L, 0);
    }
    turns(2);
    const std::vector<Bytes> results = tideMessages(bea, 4);
    ASSERT_EQ(results.size(), 1u);
    const tide::Frame frame = tide::readFrame(results[0]);
    const tide::Results read = tide::readResults(frame.payload);
    ASSERT_TRUE(read.valid);
    EXPECT_EQ(read.won, 0);
    EXPECT_EQ(read.guardian, 0);
    EXPECT_EQ(read.seconds, 125);
    ASSERT_EQ(read.runners.size(), 2u);
    EXPECT_EQ(read.runners[0].name, "Bea");
    EXPECT_EQ(read.runners[1].weapons, (std::vector<tide::ResultWeapon>{{0, 2}, {2, 1}}));
    const std::vector<Bytes> offers = tideMessages(bea, 3);
    ASSERT_FALSE(offers.empty());
    EXPECT_EQ(offers.back(), (Bytes{0xF5, 0x03, 0x03, 0x00, 0x00, 0x00, 0x00})) << "the open choice closed";
    EXPECT_TRUE(lines.empty()) << lines.front();
}

TEST_F(TideRunTest, ARunsEndTakesTheRingsOrbsAwayAndTheWeaponsKeptThings) {
    ServerObject* ana = addPlayer(9, u"Ana");
    ASSERT_NE(ana, nullptr);
    inArena();
    TideDirector::Runner& a = runnerFor(host->clients.at(9), 3, 4);
    a.weapons = {{3, 1, 0}};
    ServerObject* orb = world().createObject(things, "Crate", ana->x + 40, ana->y);
    ServerObject* kept = world().createObject(things, "Crate", ana->x - 40, ana->y);
    ASSERT_TRUE(orb && kept);
    director->readyTimers.setRing(ana->id, {orb->id}, static_cast<std::int32_t>(world().frame), 9000, 10, 0, {});
    director->readyTimers.keep(ana->id, 7, kept->id);
    director->endRun(*host, true);
    EXPECT_NE(orb->deleted, 0) << "the ring's orb";
    EXPECT_TRUE(director->readyTimers.rings.empty());
    EXPECT_NE(kept->deleted, 0) << "a kept thing";
}

TEST_F(TideRunTest, AFailingEndedStillFilesTheRunAndSendsTheResultsThenThrows) {
    TestClient& bea = joinSystem(u"Bea");
    arrive(bea);
    inArena();
    runnerFor(*hosted(bea), 2, 7);
    standIn("ended", "return function() error('told nothing') end");
    try {
        director->endRun(*host, true);
        ADD_FAILURE() << "the failure is thrown after the last step";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("the Tide's rule ended failed"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(director->won);
    EXPECT_NE(director->endedAt, 0u);
    EXPECT_EQ(records->top(5).size(), 1u) << "the run's record is not lost";
    turns(2);
    EXPECT_EQ(tideMessages(bea, 4).size(), 1u);
}

TEST_F(TideRunTest, FilingWithoutRunnersAsksNothingAndTheClassesAreStoredAsBytes) {
    inArena();
    standIn("record", "return function() error('asked') end");
    EXPECT_NO_THROW(director->fileRecord(*host)) << "no runners: record is not asked";
    EXPECT_TRUE(records->top(5).empty());
    SetUp();
    inArena();
    standIn("record", R"(return function(won, slain, seconds, stage, dawn, biome, date, difficulty, party)
        return { outcome = 1, seconds = seconds, stage = "x", biome = 5, date = date, difficulty = "Veteran",
                 party = {
                     { name = "Seven", class = 7, multiclass = false, qorCore = false, level = 2, kills = 1 },
                     { name = "Many", class = 1, multiclass = true, qorCore = true, level = 3, kills = 0 },
                     { name = "Ola", class = 1, multiclass = false, qorCore = true, level = 1, kills = 9.9 },
                 } }
    end)");
    TideDirector::Runner& r = director->runners["x"];
    r.name = "x";
    director->lastBiome = "Crypt";
    director->endSeconds = 90;
    director->secondsBefore = 30;
    director->fileRecord(*host);
    const std::vector<TideRecord> kept = records->top(5);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].seconds, 120) << "this stage's seconds and those before";
    EXPECT_EQ(kept[0].stage, 0) << "a text where a number belongs reads 0";
    EXPECT_EQ(kept[0].biome, "") << "a number where a text belongs leaves the field";
    EXPECT_EQ(kept[0].minutes, 0);
    ASSERT_EQ(kept[0].party.size(), 3u);
    EXPECT_EQ(kept[0].party[0].playerClass, 2) << "class 7 of one class kept as 2";
    EXPECT_EQ(kept[0].party[1].playerClass, 0x83) << "several classes, on this system's client";
    EXPECT_EQ(kept[0].party[2].playerClass, 0x81);
    EXPECT_EQ(kept[0].party[2].kills, 9) << "cut toward zero";
}

TEST_F(TideRunTest, TheBoardTellsTheBestRunsOnceInTwentySecondsAndANewLobbyForgets) {
    ServerObject* ana = addPlayer(9, u"Ana");
    ASSERT_NE(ana, nullptr);
    inArena();
    const auto board = [&](std::uint32_t frame) {
        world().clientMessages.clear();
        const double args[2] = {static_cast<double>(ana->id), static_cast<double>(frame)};
        double told[1] = {};
        director->rule(TideDirector::Rule::board, args, told);
        return told[0];
    };
    EXPECT_EQ(board(1000), 1);
    EXPECT_TRUE(toldUnit(ana->id, "The Tide's best: no runs on record yet. Be the first!"));

    TideRecord run;
    run.outcome = 1;
    run.seconds = 185;
    run.difficulty = "Adventurer";
    run.party = {{"Ana", 0, 7, 40}};
    records->add(run);
    EXPECT_EQ(board(1599), 0) << "told 599 frames ago";
    EXPECT_TRUE(world().clientMessages.empty());
    EXPECT_EQ(board(1600), 1);
    EXPECT_TRUE(toldUnit(ana->id, "The Tide's best runs:"));
    EXPECT_TRUE(toldUnit(ana->id, "1. " + recordLine(run)));
    EXPECT_EQ(recordLine(run), "Dawn (3:05): Ana (warrior 7); 40 slain");

    EXPECT_EQ(board(1601), 0);
    director->rule(TideDirector::Rule::lobbyLoaded, 0, {}, {});
    EXPECT_EQ(board(1602), 1) << "a new lobby forgets who was told";
    EXPECT_TRUE(lines.empty()) << (lines.empty() ? "" : lines[0]);
}

TEST(TideDates, TheRecordsDateIsTheUtcDay) {
    const char* before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    setenv("TZ", "Pacific/Kiritimati", 1); // 14 hours ahead: already the next day
    tzset();
    const std::int64_t t = 1798542000; // 2026-12-29 11:00 UTC
    EXPECT_EQ(TideDirector::utcDate(t), "2026-12-29");
    EXPECT_EQ(TideDirector::utcDate(0), "1970-01-01");
    if (before)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TideRecord recordOf(int outcome, int seconds, int stage, std::string difficulty, std::size_t party) {
    TideRecord r;
    r.outcome = outcome;
    r.seconds = seconds;
    r.stage = stage;
    r.difficulty = std::move(difficulty);
    r.biome = "Crypt";
    r.date = "2026-12-29";
    for (std::size_t i = 0; i < party; ++i) {
        TideRecord::Member m;
        m.name = "P" + std::to_string(i + 1);
        m.playerClass = static_cast<std::uint8_t>(i % 3);
        m.level = static_cast<std::int32_t>(10 - i);
        m.kills = 2;
        r.party.push_back(m);
    }
    return r;
}

TEST(TideRecordLines, EachOutcomeDifficultyPartyAndName) {
    struct Case {
        TideRecord record;
        std::string line;
    };
    TideRecord longName = recordOf(0, 65, 1, "", 1);
    longName.party[0].name = "Abcdefghijklmnopqrstuvwxy"; // 25 characters
    longName.party[0].playerClass = 0x83;
    longName.biome.clear();
    const Case cases[] = {
        {recordOf(2, 185, 1, "Adventurer", 6),
         "Guardian slain at 3:05: P1 (warrior 10), P2 (wizard 9), P3 (conjurer 8), P4 (warrior 7) and 2 more; 12 "
         "slain, Crypt, 2026-12-29"},
        {recordOf(1, 1200, 1, "Nightmare", 1),
         "Dawn (20:00) on Nightmare: P1 (warrior 10); 2 slain, Crypt, 2026-12-29"},
        {recordOf(0, 61, 3, "Veteran", 2),
         "Stage 3, fell at 1:01 on Veteran: P1 (warrior 10), P2 (wizard 9); 4 slain, Crypt, 2026-12-29"},
        {longName, "Fell at 1:05: Abcdefghijklmnopqrst (MultiClass 10); 2 slain, 2026-12-29"},
        {recordOf(0, -5, 1, "", 1), "Fell at 0:00: P1 (warrior 10); 2 slain, Crypt, 2026-12-29"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recordLine(c.record), c.line);
}

TEST_F(TideRunTest, TheResultsListTheBestTwelveAndKeepEqualsInMapOrder) {
    for (int i = 0; i < 13; ++i) {
        TideDirector::Runner& r = director->runners["k" + std::string(1, static_cast<char>('a' + i))];
        r.name = "R" + std::to_string(i);
        r.level = i == 4 ? 1 : 5;
        r.kills = i < 3 ? 9 : i;
    }
    director->stage = 300;
    director->elitesSlain = 70000;
    director->guardianCame = true;
    const tide::Results out = director->resultsSummary();
    EXPECT_EQ(out.stage, 255);
    EXPECT_EQ(out.elites, 65535);
    EXPECT_EQ(out.guardian, 1);
    EXPECT_EQ(out.seconds, 0) << "no end recorded yet";
    ASSERT_EQ(out.runners.size(), 12u);
    EXPECT_EQ(out.runners[0].name, "R12");
    EXPECT_EQ(out.runners[3].name, "R0") << "equal level and kills: the runners' map order";
    EXPECT_EQ(out.runners[4].name, "R1");
    EXPECT_EQ(out.runners[5].name, "R2");
    for (const tide::ResultRunner& r : out.runners)
        EXPECT_NE(r.name, "R4") << "the lowest level is the thirteenth";
}

} // namespace
} // namespace qor::server::test

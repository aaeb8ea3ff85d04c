// The map list, the map cycle, the object id fix-up and the change of map
// with its clients kept.

#include "server/host/tests/host_fixture.h"

#include "server/maps/carried_objects.h"

#include "qor/core/files.h"

#include <algorithm>
#include <fstream>

namespace qor::server::test {
namespace {

qor::testdata::MapBuilder modeMap(std::uint32_t gameTypes, std::uint16_t version = 2) {
    qor::testdata::MapBuilder m = hostMap();
    qor::map::MapInfo info;
    info.version = version;
    info.gameTypes = gameTypes;
    info.minPlayers = 3;
    info.maxPlayers = 12;
    m.info = info;
    m.addWaypoint(1, 300, 300).name = "Entrance";
    return m;
}

class MapCycleTest : public HostTest {
protected:
    std::filesystem::path mapOf(const std::string& name, std::uint32_t gameTypes = 0x4) {
        return writeMap(modeMap(gameTypes), name);
    }
    void writeFile(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    void startOn(const std::string& name, GameHost::Options o) {
        host = std::make_unique<GameHost>(things, mapOf(name), std::move(o));
    }
    void startOn(const std::string& name) { startOn(name, baseOptions()); }
    GameHost::Options cycleOptions(const std::string& text) {
        GameHost::Options o = baseOptions();
        o.mapCycleSwitch = 1;
        o.mapCycleFile = folder / "mapcycle.txt";
        writeFile(o.mapCycleFile, text);
        return o;
    }
    // Runs the map change the frame loop would run.
    void changeMap(std::optional<std::string> name = std::nullopt) {
        host->requestMapChange(std::move(name));
        turns(2);
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const auto& e : host->mapList())
            out.push_back(e.name);
        return out;
    }
};

TEST_F(MapCycleTest, TheListHoldsTheMultiplayerMapsByNameWithTheirModes) {
    mapOf("alpha", 0x4 | 0x8);
    mapOf("chat", 0x80000000u);
    mapOf("solo", 0x1);
    mapOf("Zeta");
    mapOf("B");
    std::filesystem::create_directories(folder / "empty");
    std::filesystem::create_directories(folder / "broken");
    writeFile(folder / "broken" / "broken.map", "not a map at all");
    // The file is found whatever its letter case, under the folder's spelling.
    std::filesystem::create_directories(folder / "Arena1");
    std::filesystem::copy_file(folder / "alpha" / "alpha.map", folder / "Arena1" / "ARENA1.MAP");
    startOn("a");

    const auto list = host->mapList();
    EXPECT_EQ(names(), (std::vector<std::string>{"Arena1", "B", "Zeta", "a", "alpha", "chat"}));
    for (const auto& e : list) {
        if (e.name == "alpha" || e.name == "Arena1") {
            EXPECT_EQ(e.modes, 0x120u) << e.name;
            EXPECT_EQ(e.minPlayers, 3);
            EXPECT_EQ(e.maxPlayers, 12);
        }
        if (e.name == "chat") {
            EXPECT_EQ(e.modes, 0x80u);
        }
    }
    EXPECT_EQ(host->mapModes("solo"), 0x200u);
    EXPECT_EQ(host->mapModes("broken"), 0u);
    EXPECT_EQ(host->mapModes("missing"), 0u);
    EXPECT_EQ(host->mapModes("../a"), 0u);
}

TEST_F(MapCycleTest, EachMapIsReadOnceAndAModeClaimsItsOwnMaps) {
    mapOf("dune_a");
    mapOf("DUNE_1a");
    writeMap(modeMap(0x4, 3), "three");
    GameHost::Options o = baseOptions();
    o.claimsMapName = [](std::string_view name) {
        return name.size() > 5 && qor::namesMatchIgnoringCase(name.substr(0, 5), "dune_") && name[5] >= '0' &&
               name[5] <= '9';
    };
    host = std::make_unique<GameHost>(things, mapOf("start"), o);
    const auto first = host->mapList();
    EXPECT_EQ(names(), (std::vector<std::string>{"dune_a", "start", "three"}));
    for (const auto& e : first)
        if (e.name == "three") {
            EXPECT_EQ(e.minPlayers, 2);
            EXPECT_EQ(e.maxPlayers, 16);
        }
    // A map replaced on disk keeps its first answer; a new folder shows up.
    mapOf("dune_a", 0x8);
    mapOf("later");
    for (const auto& e : host->mapList())
        if (e.name == "dune_a") {
            EXPECT_EQ(e.modes, 0x100u);
        }
    EXPECT_EQ(names().size(), 4u);
}

TEST_F(MapCycleTest, AMissingMapsFolderGivesAnEmptyList) {
    GameHost::Options o = baseOptions();
    o.mapsFolder = folder / "nowhere";
    host = std::make_unique<GameHost>(things, mapOf("start"), o);
    EXPECT_TRUE(host->mapList().empty());
}

// The cycle file's reading, over maps whose modes a table gives: a name
// with a blank names no map.
TEST(MapCycleFile, SectionsOfTheFile) {
    auto modes = [](const std::string& name) -> std::uint32_t {
        if (name.find(' ') != std::string::npos)
            return 0;
        return name == "ctf" ? 0x20u : name == "q" ? 0x1000u : 0x100u;
    };
    std::string thirty;
    for (int i = 0; i < 30; ++i)
        thirty += "m" + std::to_string(i) + "\n";
    struct Case {
        std::string text;
        std::size_t section;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"estate\nbunker\n", 1, {"bunker"}},
        {"[capture the flag]\r\nctf\r\nA\r\n", 2, {"ctf"}},
        {"[DEATHMATCH]\n [QUEST]\nA\n", 1, {"A"}},
        {"[DEATHMATCH]\nestate.map\nESTATE\nestate\n", 1, {"estate", "ESTATE", "estate"}},
        {"[DEATHMATCH]\n\n.map\n../etc\nA/B\nC\\D\n", 1, {}},
        {"[QUEST]\nq\r trailing\n", 5, {"q"}},
        {"[DEATHMATCH]\n" + thirty, 1, {"m0",  "m1",  "m2",  "m3",  "m4",  "m5",  "m6",  "m7",  "m8",
                                        "m9",  "m10", "m11", "m12", "m13", "m14", "m15", "m16", "m17",
                                        "m18", "m19", "m20", "m21", "m22", "m23", "m24"}},
    };
    for (const Case& c : cases) {
        MapCycle cycle;
        parseMapCycle(cycle, c.text, modes);
        for (std::size_t s = 0; s < cycle.sections.size(); ++s)
            EXPECT_EQ(cycle.sections[s], s == c.section ? c.names : std::vector<std::string>{}) << c.text;
    }
    EXPECT_EQ(cycleSectionIndex("[King Of The Realm]"), 3);
    EXPECT_EQ(cycleSectionIndex("[QUEST] "), -1);
}

TEST(MapCycleFile, TheGamesModeChoosesTheListAndTheCurrentMapIsPassedOver) {
    MapCycle cycle;
    cycle.sections[0] = {"elim"};
    cycle.sections[1] = {"dm"};
    EXPECT_EQ(cycle.pickNext(0x110, "x"), "dm");  // King of the Realm with deathmatch: the first row wins
    EXPECT_EQ(cycle.pickNext(0x80, "x"), "elim"); // a chat game: the first row
    cycle.sections[1] = {"A"};
    EXPECT_EQ(cycle.pickNext(0x100, "a"), "A"); // the only map is the current one
    cycle.sections[1] = {"A", "B", "C"};
    cycle.cursors[1] = 0;
    std::string current = "A";
    std::vector<std::string> seen;
    for (int i = 0; i < 5; ++i)
        seen.push_back(current = *cycle.pickNext(0x100, current));
    EXPECT_EQ(seen, (std::vector<std::string>{"B", "C", "A", "B", "C"}));
    // A list that shrank under its cursor starts again at its first name.
    cycle.cursors[1] = 40;
    EXPECT_EQ(cycle.take(0x100), "A");
    EXPECT_EQ(cycle.cursors[1], 1);
    EXPECT_EQ(MapCycle{}.pickNext(0x100, "A"), std::nullopt);
}

TEST_F(MapCycleTest, TheCycleGoesOnFromTheCurrentMapAndAPeekMovesNothing) {
    for (const char* n : {"B", "C"})
        mapOf(n);
    startOn("A", cycleOptions("[DEATHMATCH]\nA\nB\nC\n"));
    EXPECT_EQ(host->cycleNextPeek(), "B");
    EXPECT_EQ(host->cycleNextPeek(), "B");
    std::vector<std::string> seen;
    for (int i = 0; i < 5; ++i) {
        changeMap();
        seen.push_back(host->mapName);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"B.map", "C.map", "A.map", "B.map", "C.map"}));
}

TEST_F(MapCycleTest, ARequestedNameCarriesItsEntryAndABadNameReloadsTheCurrentMap) {
    mapOf("castle");
    startOn("start");
    TestClient& c = join(u"Alice");
    arrive(c);
    changeMap("castle.map:Entrance");
    EXPECT_EQ(host->mapName, "castle.map");
    const ServerObject* unit = host->world().objectById(hosted(c)->objectId);
    ASSERT_NE(unit, nullptr);
    EXPECT_FLOAT_EQ(unit->x, 300);
    EXPECT_FLOAT_EQ(unit->y, 300);

    for (const char* bad : {"missing", "../start", "castle/../start"}) {
        changeMap(bad);
        EXPECT_EQ(host->mapName, "castle.map") << bad;
    }
}

TEST_F(MapCycleTest, WhenTheCurrentMapCannotBeReadAgainTheGameStaysOnIt) {
    std::vector<std::string> lines;
    GameHost::Options o = baseOptions();
    o.logSink = [&](const std::string& line) { lines.push_back(line); };
    startOn("start", o);
    TestClient& c = join(u"Alice");
    arrive(c);
    const std::uint32_t frameBefore = host->world().frame;
    writeFile(folder / "start" / "start.map", "damaged");
    changeMap("missing");
    EXPECT_EQ(host->mapName, "start.map");
    EXPECT_GT(host->world().frame, frameBefore);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("could not be read again"), std::string::npos);
    EXPECT_NE(host->world().objectById(hosted(c)->objectId), nullptr);
    // The request is gone: the next frames run on.
    turns(3);
    EXPECT_EQ(host->mapName, "start.map");
}

TEST_F(MapCycleTest, RandomCycleFilesNeverStopTheGame) {
    for (const char* n : {"B", "C", "estate"})
        mapOf(n);
    GameHost::Options o = cycleOptions("");
    const std::filesystem::path cycleFile = o.mapCycleFile;
    startOn("A", o);
    std::minstd_rand rng(11);
    const std::string pieces[] = {"[DEATHMATCH]\n", "[deathmatch]\r\n", "B\n", "C.map\n", "estate\r\n", "\n", "../A\n",
                                  "A/B\n",          "[QUEST]\n",        "\r",  ".",       "\0",         "x"};
    for (int file = 0; file < 60; ++file) {
        std::string text;
        const int n = static_cast<int>(rng() % 80);
        for (int i = 0; i < n; ++i) {
            if (rng() % 3 == 0)
                text.push_back(static_cast<char>(rng() & 0xFF));
            else
                text += pieces[rng() % std::size(pieces)];
        }
        writeFile(cycleFile, text);
        const auto peek = host->cycleNextPeek();
        for (const auto& section : host->mapCycle.sections)
            ASSERT_LE(section.size(), MapCycle::kMaxNames);
        changeMap();
        ASSERT_TRUE(std::filesystem::exists(host->mapPath)) << host->mapPath;
        if (peek) {
            EXPECT_TRUE(qor::namesMatchIgnoringCase(host->currentMapName(), *peek)) << *peek;
        }
    }
}

TEST(ObjectIdFixUp, ModesOnFieldsAndLists) {
    const IdMap ids{{5, 12}, {9, 0}};
    struct FieldCase {
        int mode;
        std::uint32_t in, out;
    };
    for (const FieldCase& c : std::vector<FieldCase>{{0, 5, 12},
                                                     {0, 7, 0},
                                                     {0, 9, 0},
                                                     {1, 9, 0},
                                                     {2, 0, 0},
                                                     {2, 7, 0xFFFFFFFF},
                                                     {2, 9, 0xFFFFFFFF},
                                                     {2, 5, 12},
                                                     {3, 5, 0},
                                                     {4, 5, 5},
                                                     {5, 7, 7},
                                                     {6, 7, 7}}) {
        std::uint32_t v = c.in;
        remapObjectId(&ids, &v, c.mode);
        EXPECT_EQ(v, c.out) << "mode " << c.mode << " id " << c.in;
    }
    std::uint32_t v = 5;
    remapObjectField(&ids, &v, 4);
    EXPECT_EQ(v, 5u);
    remapObjectField(nullptr, &v, 4);
    EXPECT_EQ(v, 0u);
    v = 5;
    remapObjectField(nullptr, &v, 6);
    EXPECT_EQ(v, 5u);

    auto listOf = [&](const IdMap* map, int mode) {
        std::vector<std::uint32_t> list{5, 7, 9};
        remapObjectIds(map, list, mode);
        return list;
    };
    EXPECT_EQ(listOf(&ids, 1), (std::vector<std::uint32_t>{12}));
    EXPECT_EQ(listOf(&ids, 0), (std::vector<std::uint32_t>{12, 0, 0}));
    EXPECT_EQ(listOf(&ids, 2), (std::vector<std::uint32_t>{12, 0xFFFFFFFF, 0xFFFFFFFF}));
    EXPECT_TRUE(listOf(&ids, 3).empty());
    EXPECT_EQ(listOf(&ids, 4), (std::vector<std::uint32_t>{5, 7, 9}));
    for (int mode : {0, 1, 2, 3, 4, 5})
        EXPECT_TRUE(listOf(nullptr, mode).empty()) << mode;
    EXPECT_EQ(listOf(nullptr, 6), (std::vector<std::uint32_t>{5, 7, 9}));
}

TEST_F(MapCycleTest, TwoClientsStayThroughTheCycleChangeAtTheMatchEnd) {
    mapOf("bravo");
    startOn("alpha", cycleOptions("[DEATHMATCH]\nalpha\nbravo\n"));
    TestClient& a = join(u"Alice");
    TestClient& b = join(u"Bob");
    arrive(a);
    arrive(b);
    World& w = host->world();
    w.scoreLimits[0] = 10;
    ServerObject* winner = w.objectById(hosted(a)->objectId);
    ASSERT_NE(winner, nullptr);
    winner->playerData->scores[0] = 10;
    const std::uint16_t winnerCode = winner->networkNumber();
    turns(3);
    ASSERT_TRUE(host->world().flags & world_flag::Intermission);

    auto fadesOf = [](const TestClient& c) {
        std::vector<Bytes> out;
        for (Bytes& m : c.messagesWithCode(0xE4))
            if (m == Bytes{0xE4, 0x00, 0x01})
                out.push_back(m);
        return out;
    };
    const std::size_t before = a.payloads.size();
    const std::uint32_t endedAt = host->world().frame;
    for (int i = 0; i < 340 && host->mapName != "bravo.map"; ++i)
        turn();
    ASSERT_EQ(host->mapName, "bravo.map");
    // The wait after the match: 300 frames, then the next frame's change.
    EXPECT_GE(host->world().frame - endedAt, 300u);
    EXPECT_LE(host->world().frame - endedAt, 305u);
    EXPECT_FALSE(host->world().flags & world_flag::Intermission);
    turns(2);
    for (TestClient* c : {&a, &b}) {
        const auto useMap = c->messagesWithCode(0x2B);
        ASSERT_FALSE(useMap.empty());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(useMap.back().data() + 1)), "bravo.map");
        EXPECT_FALSE(hosted(*c)->inGame);
        EXPECT_NE(host->world().objectById(hosted(*c)->objectId), nullptr);
        EXPECT_TRUE(fadesOf(*c).empty()); // held until ready
        c->send({0xC0});
    }
    turns(3);
    for (TestClient* c : {&a, &b}) {
        EXPECT_TRUE(hosted(*c)->inGame);
        EXPECT_EQ(fadesOf(*c).size(), 1u);
        // The winner, queued in the last frame of the match, came as the wait began.
        const auto won = c->messagesWithCode(0x58);
        ASSERT_EQ(won.size(), 1u);
        EXPECT_EQ(won[0][1] | won[0][2] << 8, winnerCode);
        EXPECT_EQ(won[0][3], 0);
        // The winner and the first pass, then the fade, then the lessons and team messages.
        const auto all = c->messages();
        const auto at = [&](auto match) { return std::find_if(all.begin(), all.end(), match) - all.begin(); };
        const auto winnerAt = at([](const Bytes& m) { return m[0] == 0x58; });
        const auto fadeAt = at([](const Bytes& m) { return m == Bytes{0xE4, 0x00, 0x01}; });
        const auto lessonAt = std::find_if(all.rbegin(), all.rend(), [](const Bytes& m) { return m[0] == 0x4E; });
        EXPECT_LT(winnerAt, fadeAt);
        ASSERT_NE(lessonAt, all.rend());
        EXPECT_GT(all.rend() - lessonAt - 1, fadeAt);
        EXPECT_EQ((*lessonAt)[3] | (*lessonAt)[4] << 8, 0); // the score starts again
    }
    EXPECT_GT(a.payloads.size(), before);
    EXPECT_EQ(host->clients.size(), 2u);
}

} // namespace
} // namespace qor::server::test

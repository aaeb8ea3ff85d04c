// The console's interpreter: dispatch by first word and arity, the general
// commands, and names from a line that never leave the host's folders.

#include "server/host/tests/host_fixture.h"

#include "server/world/script_host.h"
#include "server/world/world.h"

#include "qor/map/map_info.h"
#include "qor/strings/string_table.h"

#include <filesystem>
#include <fstream>

namespace qor::server::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// A map script with one function, "Hello", that records its calls.
struct OneFunctionScript : ScriptHost {
    void setFrame(std::uint32_t) override {}
    void resetBudget() override {}
    void runTimers(std::uint32_t) override {}
    void forgetObject(std::uint32_t) override {}
    std::vector<std::pair<std::uint32_t, std::uint32_t>> calls;
    std::optional<std::uint32_t> findFunction(std::string_view name) const override {
        return name == "Hello" ? std::optional<std::uint32_t>(3) : std::nullopt;
    }
    bool callFunction(std::uint32_t function, std::uint32_t caller, std::uint32_t trigger) override {
        EXPECT_EQ(function, 3u);
        calls.emplace_back(caller, trigger);
        return true;
    }
};

class ConsoleTest : public HostTest {
protected:
    qor::strings::StringTable strings;

    void SetUp() override {
        const std::vector<std::pair<std::string, std::u16string>> texts = {
            {"ParseCmd.c:kicked", u"%S kicked"},
            {"ParseCmd.c:banned", u"%S banned"},
            {"ParseCmd.c:banDisallow", u"%s refused"},
            {"ParseCmd.c:CannotAccessMap", u"no map %S"},
            {"ParseCmd.c:maploaded", u"loading %S"},
            {"ParseCmd.c:ExecutingRul", u"running %S"},
            {"ParseCmd.c:userslist", u"users:"},
            {"ParseCmd.c:typehelp", u"type help"},
            {"ParseCmd.c:NoMapLoadNewMode", u"wrong mode"},
        };
        strings.labels.reserve(texts.size());
        for (const auto& [key, text] : texts) {
            qor::strings::StringTable::Label label;
            label.name = key;
            label.strings.push_back({text, ""});
            strings.labels.push_back(std::move(label));
        }
        for (std::uint32_t i = 0; i < strings.labels.size(); ++i)
            strings.index.emplace(strings.labels[i].name, i);
    }
    GameHost::Options options() {
        GameHost::Options o = baseOptions();
        o.strings = &strings;
        o.rulesFolder = folder / "rules";
        return o;
    }
    void startConsole(GameHost::Options o) {
        fs::create_directories(folder / "rules");
        start(std::move(o));
    }
    void startConsole() { startConsole(options()); }
    fs::path writeModeMap(const std::string& name, std::uint32_t gameTypes) {
        qor::testdata::MapBuilder m = hostMap();
        qor::map::MapInfo info;
        info.gameTypes = gameTypes;
        m.info = info;
        return writeMap(m, name);
    }
    void writeFile(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
};

TEST_F(ConsoleTest, FirstWordAndArityPickTheCommand) {
    startConsole();
    const std::string help = "host commands: allow ban broadcast cheat exec kick list load set show unset";
    struct Row {
        const char* line;
        Lines printed;
    };
    const std::vector<Row> rows = {
        {"", {}},
        {"    ", {}},
        {"nosuch", {"type help"}},
        {"?", {help}},
        {"HeLp me", {help}},
        {"ban", {"type help"}},
        {"ban two words", {"type help"}},
        {"kick nobody", {}},
        {"kick", {"type help"}},
        {"set nothing at all", {}},
        {"cheat nothing", {}},
        {"UNSET x", {}},
        {"allow anyone", {"MISSING:\'ParseCmd.c:notyetimplemented\'"}},
        {"list", {"type help"}},
        {"list users", {"users:"}},
        {"show nothing", {"type help"}},
        {"show game", {"Test game  arena  0/8 players"}},
        {"show ai", {}},
        {"show aim", {"type help"}},
        {"startSoloQuest", {}},
        {"exec", {"type help"}},
        {"exec Missing", {"MISSING:\'ParseCmd.c:InvalidFunction\'"}},
        {"broadcast", {"type help"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(host->runCommand(r.line, 0), r.printed);
    }
    EXPECT_EQ(host->showAi, 1);
}

TEST_F(ConsoleTest, ParsingHelpers) {
    EXPECT_EQ(splitCommandLine(R"(kick "Two Words"x "")"), (Lines{"kick", "Two Words", "x", ""}));
    EXPECT_EQ(splitCommandLine("a\tb  c \""), (Lines{"a\tb", "c", ""}));
    struct Number {
        const char* word;
        int value;
    };
    for (const Number& n : std::vector<Number>{{"12", 12},
                                               {"-7x", -7},
                                               {"-", 0},
                                               {"abc", 0},
                                               {"2147483647", 2147483647},
                                               {"-2147483648", -2147483647 - 1},
                                               {"2147483648", 0},
                                               {"99999999999999999999", 0}}) {
        SCOPED_TRACE(n.word);
        EXPECT_EQ(parseCommandNumber(n.word), n.value);
    }
    const Lines words = {"set", "ON", "off", "onn"};
    EXPECT_EQ(onOffWord(words, 1), 1);
    EXPECT_EQ(onOffWord(words, 2), 0);
    EXPECT_EQ(onOffWord(words, 3), -1);
    EXPECT_EQ(onOffWord(words, 4), -1);
    EXPECT_EQ(joinCommandWords(words, 1), "ON off onn");
    EXPECT_EQ(joinCommandWords(words, 4), "");
}

TEST_F(ConsoleTest, KickAndBanFindPlayersByNameInAnyCase) {
    startConsole();
    TestClient& alice = join(u"Alice Smith");
    TestClient& bob = join(u"Bob");
    arrive(alice);
    arrive(bob);
    const std::uint32_t bobId = hosted(bob)->objectId;
    EXPECT_EQ(host->runCommand("kick bob", bobId), Lines{"MISSING:\'ParseCmd.c:cantkickyourself\'"});
    EXPECT_EQ(host->runCommand("ban BOB", bobId), Lines{"MISSING:\'ParseCmd.c:cantbanyourself\'"});
    EXPECT_EQ(host->runCommand("kick \"alice SMITH\"", bobId), Lines{"Alice Smith kicked"});
    turns(2);
    EXPECT_EQ(alice.count(0xC5), 1u);
    EXPECT_EQ(hosted(alice), nullptr);

    // The console's own issuer 0 bans anybody; a name nobody has is refused from now on.
    EXPECT_EQ(host->runCommand("ban bob", 0), Lines{"Bob banned"});
    EXPECT_EQ(host->runCommand("ban Carol", 0), Lines{"Carol refused"});
    ASSERT_EQ(host->banList.size(), 2u);
    EXPECT_EQ(host->banList[0].name, u"Bob");
    EXPECT_EQ(host->banList[1].name, u"Carol");
    EXPECT_EQ(host->banList[1].expiry, -1);
    ASSERT_EQ(host->transport.banList.size(), 2u);
    EXPECT_EQ(host->transport.banList[1].expiry, 0);
    turns(2);
    EXPECT_TRUE(host->clients.empty());
}

// A name a player chose is one line of the console, whatever it holds: in
// the players' list and in a reply that quotes it.
TEST_F(ConsoleTest, APlayersNameWithLineBreaksStaysOneLineOfTheConsole) {
    startConsole();
    TestClient& forger = join(u"Ann\r\nBob banned");
    arrive(forger);
    EXPECT_EQ(host->runCommand("list users", 0), (Lines{"users:", "Ann\\r\\nBob banned"}));
    EXPECT_EQ(host->runCommand("ban \"Eve\nBob banned\"", 0), Lines{"Eve\\nBob banned refused"});
}

TEST_F(ConsoleTest, LoadTakesMapsOfTheMapsFolderOnly) {
    startConsole();
    writeModeMap("Second", 0x4);
    writeModeMap("flags", 0x8);
    writeModeMap("solo", 0x1 | 0x200);
    writeFile(folder / "broken" / "broken.map", "not a map");
    writeFile(folder.path().parent_path() / "outside" / "outside.map", "x");
    struct Row {
        const char* line;
        Lines printed;
        std::optional<std::string> next;
    };
    const std::vector<Row> rows = {
        {"load second.MAP", {"loading second"}, "second"},
        {"load .map", {"no map .map"}, std::nullopt},
        {"load flags", {"wrong mode"}, std::nullopt},
        {"load solo", {}, std::nullopt},
        {"load broken", {"no map broken"}, std::nullopt},
        {"load missing", {"no map missing"}, std::nullopt},
        {"load ../outside", {"no map ../outside"}, std::nullopt},
        {"load ../../x", {"no map ../../x"}, std::nullopt},
        {"load /etc/passwd", {"no map /etc/passwd"}, std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        host->nextMapOverride.reset();
        EXPECT_EQ(host->runCommand(r.line, 0), r.printed);
        EXPECT_EQ(host->nextMapOverride, r.next);
    }
    host->world().flags |= world_flag::Quest;
    EXPECT_EQ(host->runCommand("load second", 0), Lines{});
}

TEST_F(ConsoleTest, ExecrulEchoesAndRunsTheLinesOfOneRulesFile) {
    startConsole();
    const std::string longLine = "broadcast " + std::string(290, 'y');
    writeFile(folder / "rules" / "setup.rul", "list users\r\n\r\n\nshow ai\n" + longLine + "\n");
    writeFile(folder / "rules" / "plain.txt", "show game\n");
    writeFile(folder / "rules" / "loop.rul", "execrul loop\n");
    writeFile(folder / "x.rul", "show ai\n");

    const Lines setup = host->runCommand("execrul SETUP", 0);
    const std::string cut = longLine.substr(0, 255);
    EXPECT_EQ(setup, (Lines{"running SETUP.rul", "list users", "users:", "show ai", cut}));
    EXPECT_EQ(host->showAi, 1);
    host->world().clientMessages.clear();

    EXPECT_EQ(host->runCommand("execrul plain.txt", 0),
              (Lines{"running plain.txt", "show game", "Test game  arena  0/8 players"}));
    EXPECT_EQ(host->runCommand("execrul nothing.rul", 0), Lines{"running nothing.rul"});
    // Names that are not one file of the rules folder run nothing.
    for (const char* line : {"execrul ../x.rul", "execrul ../x", "execrul /etc/passwd"}) {
        SCOPED_TRACE(line);
        const Lines printed = host->runCommand(line, 0);
        EXPECT_EQ(printed.size(), 1u);
    }
    EXPECT_EQ(host->showAi, 1);

    // A file that runs itself stops at the nesting bound.
    const Lines loop = host->runCommand("execrul loop", 0);
    EXPECT_EQ(std::count(loop.begin(), loop.end(), "running loop.rul"),
              static_cast<std::ptrdiff_t>(GameHost::kMaxRulesNesting + 1));
    EXPECT_EQ(host->rulesNesting, 0);
}

TEST_F(ConsoleTest, ShowGameExecAndBroadcast) {
    // The broadcast's chime needs a sample file: a host records no sound without one.
    qor::things::SoundRecord& chime = things.sounds.emplace_back();
    chime.name = "LevelUp";
    chime.samples = {"a"};
    things.buildIndex();
    GameHost::Options o = options();
    o.gameName.clear();
    startConsole(std::move(o));
    TestClient& alice = join(u"Alice");
    arrive(alice);
    EXPECT_EQ(host->runCommand("show GAME", 0), Lines{"  arena  1/8 players"});

    OneFunctionScript script;
    host->world().mapScript = &script;
    EXPECT_EQ(host->runCommand("exec Hello", 42), Lines{"MISSING:\'ParseCmd.c:ExecutingFunction\'"});
    EXPECT_EQ(host->runCommand("exec hello", 42), Lines{"MISSING:\'ParseCmd.c:InvalidFunction\'"});
    host->world().mapScript = nullptr;
    ASSERT_EQ(script.calls.size(), 1u);
    EXPECT_EQ(script.calls[0], std::make_pair(42u, 42u));

    host->world().soundEvents.clear();
    const std::size_t before = alice.count(0xA8);
    EXPECT_EQ(host->runCommand("broadcast hello   all", 0), Lines{});
    std::size_t chimes = 0;
    for (const SoundEvent& s : host->world().soundEvents)
        chimes += s.sound == 902 && s.objectId == hosted(alice)->objectId;
    EXPECT_EQ(chimes, 1u);
    turns(2);
    const std::vector<Bytes> texts = alice.messagesWithCode(0xA8);
    ASSERT_EQ(texts.size(), before + 1);
    EXPECT_EQ(texts.back()[3] & 0x10, 0x10);
}

} // namespace
} // namespace qor::server::test

// The front end's side of a live edit session: the session chat's commands,
// what the stale check drops, the listed name and the player limit, and the
// pending edits state reset without a session.
#include "qorsdl/src/app/edit_session.h"
#include "qor/core/program_log.h"
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/game_screens.h"
#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/pending_edits.h"
#include "qorsdl/src/app/tests/app_test_support.h"
#include "qorsdl/src/app/tests/live_app_rig.h"
#include "qorsdl/src/host/local_host.h"

#include "mapedit/script/script_sidecar.h"
#include "mapedit/session/session_messages.h"
#include "mapedit/session/session_packets.h"
#include "qor/json/map_sidecar.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

namespace qorsdl {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A session client whose sent messages the test reads, greeted by a host
// with two members named Bob and one Ann.
struct SessionRig {
    App app;
    std::vector<qor::mapedit::SessionMessage> sent;

    explicit SessionRig(bool greeted = true) {
        app.editing.sessionClient = std::make_unique<qor::mapedit::SessionClient>(
            app.process.things,
            [this](Bytes bytes, bool) {
                if (auto m = qor::mapedit::unframeSessionMessage(bytes.data(), bytes.size()))
                    sent.push_back(*m);
            },
            std::filesystem::temp_directory_path());
        if (!greeted)
            return;
        receive(qor::mapedit::SessionKind::Hello, qor::mapedit::encodeSessionHello({0, 0, true, 0, 1, "Estate2"}));
        receive(
            qor::mapedit::SessionKind::Roster,
            qor::mapedit::encodeSessionRoster(
                {{1, 3, 0, false, "Host"}, {4, 0, 1, false, "Bob"}, {7, 0, 2, false, "Bob"}, {9, 0, 3, false, "Ann"}}));
        sent.clear();
    }
    void receive(qor::mapedit::SessionKind kind, const Bytes& payload) {
        std::uint32_t counter = 0;
        for (const Bytes& packet :
             qor::mapedit::sessionPackets(static_cast<std::uint8_t>(kind), payload.data(), payload.size(), counter))
            app.editing.sessionClient->readMessages(packet);
    }
    std::vector<std::uint8_t> kinds() const {
        std::vector<std::uint8_t> out;
        for (const auto& m : sent)
            out.push_back(m.kind);
        return out;
    }
};

TEST(EditSessionChat, CommandsAreTakenOnlyInASessionAndAsTyped) {
    const auto ask = static_cast<std::uint8_t>(qor::mapedit::SessionKind::AskToEdit);
    const auto revoke = static_cast<std::uint8_t>(qor::mapedit::SessionKind::Revoke);
    struct Case {
        const char* line;
        bool taken;
        std::vector<std::uint8_t> kinds;
    };
    const Case cases[] = {
        {"/edit", true, {ask}},
        {"/edit may I fix the gate?", true, {ask}},
        {"/Edit", false, {}},
        {"/editor", false, {}},
        {"/revoke Bob", true, {revoke, revoke}},
        {"/revoke bob", true, {}},
        {"/revoke Nobody", true, {}},
        {"/revoke", false, {}},
        {"hello all", false, {}},
    };
    for (const Case& c : cases) {
        SessionRig rig;
        EXPECT_EQ(sessionChatCommand(rig.app.editing, c.line), c.taken) << c.line;
        EXPECT_EQ(rig.kinds(), c.kinds) << c.line;
    }
}

TEST(EditSessionChat, RevokeNamesEveryMemberOfThatName) {
    SessionRig rig;
    ASSERT_TRUE(sessionChatCommand(rig.app.editing, "/revoke Bob"));
    ASSERT_EQ(rig.sent.size(), 2u);
    EXPECT_EQ(qor::mapedit::decodeSessionU32(rig.sent[0].payload.data(), rig.sent[0].payload.size()), 4u);
    EXPECT_EQ(qor::mapedit::decodeSessionU32(rig.sent[1].payload.data(), rig.sent[1].payload.size()), 7u);
}

TEST(EditSessionChat, AGameThatIsNoSessionChatsAsUsual) {
    SessionRig ungreeted(false);
    EXPECT_FALSE(sessionChatCommand(ungreeted.app.editing, "/edit"));
    EXPECT_TRUE(ungreeted.sent.empty());
    App none;
    EXPECT_FALSE(sessionChatCommand(none.editing, "/edit"));
}

TEST(EditSessionCheck, ASessionClientWithoutItsGameIsDropped) {
    SessionRig rig;
    rig.app.editing.sessionHosted = true;
    rig.app.editing.sessionPlayFullWindow = true;
    rig.app.editing.sessionChatBacklog.push_back(ChatLine{});
    checkEditSession(rig.app);
    EXPECT_EQ(rig.app.editing.sessionClient, nullptr);
    EXPECT_FALSE(rig.app.editing.sessionHosted);
    EXPECT_FALSE(rig.app.editing.sessionPlayFullWindow);
    EXPECT_TRUE(rig.app.editing.sessionChatBacklog.empty());
}

TEST(EditSessionCheck, AlwaysEditorsAreTakenOnceUnderTheLock) {
    App app;
    {
        std::lock_guard lock(app.editing.alwaysEditors->mutex);
        app.editing.alwaysEditors->names = {"Ann"};
        app.editing.alwaysEditors->changed = true;
    }
    checkEditSession(app);
    std::lock_guard lock(app.editing.alwaysEditors->mutex);
    EXPECT_FALSE(app.editing.alwaysEditors->changed);
}

TEST(EditSessionHosting, ServerNameAndPlayerLimit) {
    struct Name {
        std::string given, listed;
    };
    const Name names[] = {
        {"Abcdefghijklmnopqrst", "Abcdefghijklmno"},
        {"Short", "Short"},
        {"", ""},
        // Fifteen characters of two bytes each: none is cut in two.
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3"
         "\xa9\xc3\xa9\xc3\xa9",
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3"
         "\xa9\xc3\xa9"},
        {"abcdefghijklmn\xe2\x82\xac\xe2\x82\xac", "abcdefghijklmn\xe2\x82\xac"},
    };
    for (const Name& n : names)
        EXPECT_EQ(sessionServerName(n.given), n.listed) << n.given;
    const std::pair<int, int> limits[] = {{1, 2}, {2, 2}, {16, 16}, {32, 32}, {40, 32}, {-5, 2}};
    for (const auto& [wanted, hosted] : limits)
        EXPECT_EQ(sessionPlayerLimit(wanted), hosted) << wanted;
}

// What --host-edit and --host-edit-mod make of their words: the map a
// session may publish under, started from the named map the first time and
// from the copy after, and a mod only when its id is one.
TEST(EditSessionHosting, TheCommandLinesSetUp) {
    struct Case {
        std::string map, mod;
        bool copyMade;
        std::string start, session, modFolder, logged;
    };
    const std::string badMod =
        "--host-edit-mod: \"My Mod\" isn't a mod's id (a-z, 0-9 and _): the session carries no mod";
    const Case cases[] = {
        {"Workshop", "", false, "Workshop", "Workshop", "", ""},
        {"Workshop", "my_mod", false, "Workshop", "Workshop", "my_mod", ""},
        {"Workshop", "My Mod", false, "Workshop", "Workshop", "", badMod},
        {"Estate", "", false, "Estate", "ed_estat", "", "edit session: the map Estate is edited as ed_estat"},
        {"estate", "", false, "estate", "ed_estat", "", "edit session: the map estate is edited as ed_estat"},
        {"Estate", "", true, "ed_estat", "ed_estat", "", "edit session: the map Estate is edited as ed_estat"},
        // Longer than the game's map lists hold.
        {"Workshop12", "", false, "Workshop12", "ed_works", "",
         "edit session: the map Workshop12 is edited as ed_works"},
        {"Lab", "../up", false, "Lab", "Lab", "",
         "--host-edit-mod: \"../up\" isn't a mod's id (a-z, 0-9 and _): the session carries no mod"},
    };
    for (const Case& c : cases) {
        qor::testdata::TempFolder maps("qor-maps");
        if (c.copyMade)
            maps.write("ed_estat/ed_estat.map", "copy");
        test::LogLines log;
        const qor::mapedit::SessionSetup setup = commandLineSessionSetup(c.map, c.mod, maps.path(), "/mods");
        EXPECT_EQ(setup.startMap, c.start) << c.map;
        EXPECT_EQ(setup.sessionMapName, c.session) << c.map;
        EXPECT_FALSE(setup.newBlankMap);
        EXPECT_EQ(setup.modFolder,
                  c.modFolder.empty() ? std::filesystem::path() : "/mods" / std::filesystem::path(c.modFolder))
            << c.mod;
        EXPECT_EQ(log.lines, c.logged.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.logged})
            << c.map << " " << c.mod;
    }
}

TEST(PendingEdits, NothingWithoutAMapView) {
    SessionRig rig;
    rig.app.editing.pendingEdits.overlayShown = true;
    showPendingEdits(rig.app.editing);
    EXPECT_TRUE(rig.app.editing.pendingEdits.overlayShown);
}

// Every live game gets its own session client, which reads the game's 0xF6
// messages; a host that greets it makes the game a session, announced once
// a game; the next game's set-up leaves the old client stale, and it goes.
class SessionOfALiveGame : public test::LiveAppRig {};

Bytes helloPacket(const std::string& map) {
    const Bytes payload = qor::mapedit::encodeSessionHello({0, 0, true, 0, 2, map});
    std::uint32_t counter = 0;
    return qor::mapedit::sessionPackets(static_cast<std::uint8_t>(qor::mapedit::SessionKind::Hello), payload.data(),
                                        payload.size(), counter)
        .front();
}

TEST_F(SessionOfALiveGame, EachGameItsClientAndOneNotice) {
    startTapped();
    ASSERT_NE(app.editing.sessionClient, nullptr);
    const auto handler = app.game.session->client.modeHandlers.find(0xF6);
    ASSERT_NE(handler, app.game.session->client.modeHandlers.end());
    checkEditSession(app);
    EXPECT_FALSE(log.hasPrefix("edit session:")) << "no session before the host's greeting";
    handler->second(helloPacket("Yard"));
    EXPECT_TRUE(app.editing.sessionClient->helloReceived());
    for (int i = 0; i < 3; ++i)
        checkEditSession(app);
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "edit session: joined, map Yard"), 1);
    EXPECT_TRUE(app.editing.sessionClient->joinSent());

    // A second game: a new client, and the notice again once its host greets it.
    startLiveSession(app, "127.0.0.1:9");
    ASSERT_NE(app.editing.sessionClient, nullptr);
    EXPECT_FALSE(app.editing.sessionClient->helloReceived());
    app.game.session->client.modeHandlers.at(0xF6)(helloPacket("Yard"));
    checkEditSession(app);
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "edit session: joined, map Yard"), 2);

    // The game gone: what its session client still sends goes nowhere, and
    // the client goes at the next check.
    app.game.session.reset();
    const std::size_t sentBefore = sent.size();
    app.editing.sessionClient->askToEdit("still here?");
    EXPECT_EQ(sent.size(), sentBefore);
    checkEditSession(app);
    EXPECT_EQ(app.editing.sessionClient, nullptr);
}

std::map<std::string, std::string> sessionEnvironment(const std::filesystem::path& home) {
    return {{"SDL_VIDEO_DRIVER", "offscreen"},
            {"SDL_AUDIO_DRIVER", "dummy"},
            {"XDG_DATA_HOME", (home / "data").string()},
            {"HOME", home.string()},
            {"QOR_DATA", ""}};
}

struct Child {
    int pid = -1;
    ~Child() { test::killProgram(pid); }
};

// A written game folder and a home, with Estate hosted from them as an
// edit session on loopback.
struct HostedEstate {
    qor::testdata::TempFolder game{"qor-game"}, home{"qor-home"};
    std::map<std::string, std::string> env = sessionEnvironment(home.path());
    std::filesystem::path hostLog = home / "host.txt";
    Child host;

    // Writes the game folder and starts the host with `words` after the
    // common ones; the address it is hosted at once its log says so, empty
    // when it said nothing in time.
    std::string start(const std::vector<std::string>& words = {}) {
        EXPECT_EQ(test::runProgram(TESTDATA_PROGRAM, {game.path().string()}), 0);
        std::vector<std::string> args{"--game-dir",
                                      game.path().string(),
                                      "--host-loopback",
                                      "--no-lan",
                                      "--no-zirv",
                                      "--host-edit",
                                      "Estate",
                                      "--host-port",
                                      "0",
                                      "--editor-user-dir",
                                      (home / "HU").string()};
        args.insert(args.end(), words.begin(), words.end());
        args.insert(args.end(), {"--log", hostLog.string()});
        host.pid = test::startProgram(QORCORE_PROGRAM, args, env);
        return test::awaitSessionAddress(hostLog);
    }
};

// A session hosted from the command line on a stock map is hosted under a
// suggested name with the host's editor attached; a second process joins
// it and, playing, sees the wall the host's editor places and does not
// publish, logged once (placed away from the start: a click on a player
// there would follow it).
TEST(Qorcore, EditSessionHostedAndJoinedOnLoopback) {
    qor::testdata::TempFolder game("qor-game"), home("qor-home");
    ASSERT_EQ(test::runProgram(TESTDATA_PROGRAM, {game.path().string()}), 0);
    const auto env = sessionEnvironment(home.path());
    const auto hostLog = home / "host.txt";
    Child host{
        test::startProgram(QORCORE_PROGRAM,
                           {"--game-dir", game.path().string(), "--host-loopback", "--no-lan", "--no-zirv",
                            "--host-edit", "Estate", "--host-port", "0", "--editor-user-dir", (home / "HU").string(),
                            "--editor-run", "wait:200;camera:1480,1480,1;wait:5;tool.wall;wmouse:1391,1483;ldown;lup",
                            "--no-gpu", "--log", hostLog.string()},
                           env)};
    const std::string address = test::awaitSessionAddress(hostLog);
    ASSERT_FALSE(address.empty()) << test::readText(hostLog);
    EXPECT_FALSE(test::awaitLine(hostLog, "edit session: ours, map ed_estat", 15000).empty())
        << test::readText(hostLog);

    const auto log = home / "joiner.txt";
    Child joiner{test::startProgram(
        QORCORE_PROGRAM,
        {"--game-dir", game.path().string(), "--no-lan", "--no-zirv", "--connect", address, "--name", "Joiner",
         "--pending-view", "final", "--editor-user-dir", (home / "JU").string(), "--no-gpu", "--log", log.string()},
        env)};
    EXPECT_FALSE(test::awaitLine(log, "edit session: joined, map ed_estat", 20000).empty()) << test::readText(log);
    EXPECT_FALSE(test::awaitLine(log, "pending edits: 1 walls", 30000).empty())
        << test::readText(log) << test::readText(hostLog);
    // Later frames change nothing, and log nothing.
    SDL_Delay(1000);
    const std::string text = test::readText(log);
    EXPECT_EQ(test::countLines(text, "pending edits: 1 walls"), 1u) << text;
    EXPECT_EQ(test::countLines(text, "edit session: joined"), 1u) << text;
    EXPECT_EQ(test::countLines(test::readText(hostLog), "edit session: ours"), 1u);
}

// A player whose game folder lacks the session's copy of a stock map
// downloads it from the host, as any player of a stock game would.
TEST(Qorcore, AJoinerDownloadsTheSessionsCopyOfAStockMap) {
    qor::testdata::TempFolder other("qor-game");
    ASSERT_EQ(test::runProgram(TESTDATA_PROGRAM, {other.path().string()}), 0);
    HostedEstate s;
    const std::string address = s.start({"--no-gpu"});
    ASSERT_FALSE(address.empty()) << test::readText(s.hostLog);

    const auto log = s.home / "joiner.txt";
    const auto cache = s.home / "downloaded";
    Child joiner{
        test::startProgram(QORCORE_PROGRAM,
                           {"--game-dir", other.path().string(), "--no-lan", "--no-zirv", "--connect", address,
                            "--name", "Joiner", "--map-cache", cache.string(), "--no-gpu", "--log", log.string()},
                           s.env)};
    EXPECT_FALSE(test::awaitLine(log, "[log] map saved to ", 20000).empty())
        << test::readText(log) << test::readText(s.hostLog);
    EXPECT_TRUE(std::filesystem::exists(cache / "ed_estat" / "ed_estat.map"));
    EXPECT_EQ(test::countLines(test::readText(s.hostLog), "host: The map could not be compressed."), 0u);
}

// A member leaves as the Quit menu's Leave does when --session-leave-after
// runs out, and one that quits says so: the host lets both go at once, not
// at their time-out.
TEST(Qorcore, MembersThatLeaveOrQuitAreLetGoAtOnce) {
    HostedEstate s;
    const std::string address = s.start();
    ASSERT_FALSE(address.empty()) << test::readText(s.hostLog);

    const auto leaverLog = s.home / "leaver.txt";
    Child leaver{test::startProgram(
        QORCORE_PROGRAM,
        {"--game-dir", s.game.path().string(), "--no-lan", "--no-zirv", "--connect", address, "--name", "Leaver",
         "--session-leave-after", "6", "--map-cache", (s.home / "LC").string(), "--log", leaverLog.string()},
        s.env)};
    EXPECT_FALSE(test::awaitLine(leaverLog, "(test) the session's game left, as its Quit menu's Leave", 30000).empty())
        << test::readText(leaverLog);
    EXPECT_FALSE(test::awaitLine(s.hostLog, "Leaver left the session", 5000).empty()) << test::readText(s.hostLog);

    const auto quitterLog = s.home / "quitter.txt";
    Child quitter{
        test::startProgram(QORCORE_PROGRAM,
                           {"--game-dir", s.game.path().string(), "--no-lan", "--no-zirv", "--connect", address,
                            "--name", "Quitter", "--map-cache", (s.home / "QC").string(), "--log", quitterLog.string()},
                           s.env)};
    ASSERT_FALSE(test::awaitLine(s.hostLog, "Quitter joined the session", 30000).empty()) << test::readText(s.hostLog);
    kill(quitter.pid, SIGTERM);
    EXPECT_FALSE(test::awaitLine(s.hostLog, "Quitter left the session", 5000).empty()) << test::readText(s.hostLog);
}

// A joiner sent to the session's editor with a screenshot is shot in the
// editor once it is in step with the session, not in the game before it.
// The editor is open once the game is in, before the session greets it:
// the game's own view, which nobody is to see, is not drawn meanwhile.
TEST(Qorcore, AJoinersSessionEditorShotWaitsForTheSessionsMap) {
    HostedEstate s;
    const std::string address = s.start();
    ASSERT_FALSE(address.empty()) << test::readText(s.hostLog);

    const auto log = s.home / "joiner.txt";
    const auto shot = s.home / "j.png";
    EXPECT_EQ(test::runProgram(QORCORE_PROGRAM,
                               {"--game-dir", s.game.path().string(), "--no-lan", "--no-zirv", "--connect", address,
                                "--name", "Joiner", "--session-editor", "--editor-user-dir", (s.home / "JU").string(),
                                "--screenshot", shot.string(), "--no-gpu", "--log", log.string()},
                               s.env),
              0)
        << test::readText(log);
    const std::string text = test::readText(log);
    const std::size_t inStep = text.find("map editor: In step with the session: ed_estat");
    const std::size_t saved = text.find("saved " + shot.string());
    ASSERT_NE(inStep, std::string::npos) << text;
    ASSERT_NE(saved, std::string::npos) << text;
    EXPECT_LT(inStep, saved) << text;
    EXPECT_TRUE(std::filesystem::exists(shot));
    const std::size_t opened = text.find("map editor: open");
    const std::size_t greeted = text.find("edit session: joined");
    ASSERT_NE(greeted, std::string::npos) << text;
    EXPECT_LT(opened, greeted) << text;
    EXPECT_EQ(test::countLines(text, "map editor: open"), 1u) << text;
}

// Where closing the session's editor leads: a joiner's editor closes back to
// the session's game, the host's ends the session for everyone and, started
// without menus, the program.
TEST(Qorcore, ClosingTheSessionEditor) {
    HostedEstate s;
    const std::string address = s.start();
    ASSERT_FALSE(address.empty()) << test::readText(s.hostLog);

    const auto log = s.home / "joiner.txt";
    Child joiner{
        test::startProgram(QORCORE_PROGRAM,
                           {"--game-dir", s.game.path().string(), "--no-lan", "--no-zirv", "--connect", address,
                            "--name", "Joiner", "--session-editor", "--editor-run", "wait:60;file.close",
                            "--editor-user-dir", (s.home / "JU").string(), "--log", log.string()},
                           s.env)};
    EXPECT_FALSE(test::awaitLine(log, "map editor: closed, to the session's game", 30000).empty())
        << test::readText(log);
    // Still in the game, and the editor was opened for the session once.
    SDL_Delay(1000);
    EXPECT_EQ(test::waitProgram(joiner.pid, 0), std::nullopt);
    EXPECT_EQ(test::countLines(test::readText(log), "map editor: open"), 1u) << test::readText(log);

    const auto soloLog = s.home / "alone.txt";
    EXPECT_EQ(
        test::runProgram(QORCORE_PROGRAM,
                         {"--game-dir", s.game.path().string(), "--host-loopback", "--no-lan", "--no-zirv",
                          "--host-edit", "Estate", "--host-port", "0", "--editor-user-dir", (s.home / "AU").string(),
                          "--editor-run", "wait:60;file.close;wait:10;session-end:confirm", "--log", soloLog.string()},
                         s.env),
        0)
        << test::readText(soloLog);
    EXPECT_EQ(
        test::countLines(test::readText(soloLog), "map editor: closed, our session ended for everyone in it, to quit"),
        1u)
        << test::readText(soloLog);
}

// The host ending its session: a member's editor stays open, the map kept
// there as an unsaved copy, and its program goes on; a player started only
// to join the game (no menus to go back to) ends, saying why, with success.
TEST(Qorcore, EndingTheSessionLeavesAMembersEditorOpen) {
    HostedEstate s;
    const std::string address = s.start();
    ASSERT_FALSE(address.empty()) << test::readText(s.hostLog);

    const auto editorLog = s.home / "member.txt";
    Child member{test::startProgram(
        QORCORE_PROGRAM,
        {"--game-dir", s.game.path().string(), "--no-lan", "--no-zirv", "--connect", address, "--name", "Member",
         "--session-editor", "--editor-user-dir", (s.home / "MU").string(), "--log", editorLog.string()},
        s.env)};
    ASSERT_FALSE(test::awaitLine(editorLog, "map editor: In step with the session", 30000).empty())
        << test::readText(editorLog);
    const auto playerLog = s.home / "player.txt";
    Child player{
        test::startProgram(QORCORE_PROGRAM,
                           {"--game-dir", s.game.path().string(), "--no-lan", "--no-zirv", "--connect", address,
                            "--name", "Player", "--map-cache", (s.home / "PC").string(), "--log", playerLog.string()},
                           s.env)};
    ASSERT_FALSE(test::awaitLine(playerLog, "[in game] ed_estat.map", 30000).empty()) << test::readText(playerLog);

    // A quit signal ends the host's session for everyone, as End and Quit does.
    kill(s.host.pid, SIGTERM);
    EXPECT_EQ(test::waitProgram(s.host.pid, 15000), std::optional<int>(0)) << test::readText(s.hostLog);
    s.host.pid = -1;
    EXPECT_EQ(test::waitProgram(player.pid, 15000), std::optional<int>(0)) << test::readText(playerLog);
    player.pid = -1;
    EXPECT_EQ(test::countLines(test::readText(playerLog), "game: the program was started only for this game"), 1u)
        << test::readText(playerLog);
    EXPECT_FALSE(test::awaitLine(editorLog, "map editor: The session ended: the map stays here", 15000).empty())
        << test::readText(editorLog);
    const std::string text = test::readText(editorLog);
    EXPECT_EQ(test::countLines(text,
                               "edit session: the session's game is over (the host ended it); the editor stays "
                               "open without it"),
              1u)
        << text;
    SDL_Delay(1000);
    EXPECT_EQ(test::waitProgram(member.pid, 0), std::nullopt) << test::readText(editorLog);
}

// A designer's map with his script's own words kept beside it: hosted as a
// session, its Script tab read (the export writes what the editor holds),
// published, and the session ended from its panel. The words are never
// traded for a decompiled text, and the host stays in his editor on his
// map, whose source he exports beside it.
TEST(Qorcore, TheDesignersScriptSurvivesASessionThatEndsWithTheEditorOpen) {
    qor::testdata::TempFolder game("qor-game"), home("qor-home");
    ASSERT_EQ(test::runProgram(TESTDATA_PROGRAM, {game.path().string()}), 0);
    const std::filesystem::path folder = game.path() / "maps" / "Keep";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(game.path() / "maps" / "Workshop" / "Workshop.map", folder / "Keep.map");
    const std::string source = "// keep me: the gate opens on the first kill\nvoid MapInitialize()\n{\n}\n";
    qor::mapedit::Sidecar sidecar;
    sidecar.origin = "Keep";
    qor::mapedit::writeScriptToSidecar(sidecar, std::string_view(source), nullptr);
    std::ofstream(folder / "Keep.qxe", std::ios::binary) << qor::mapedit::writeSidecar(sidecar);

    const auto env = sessionEnvironment(home.path());
    const auto log = home / "host.txt";
    Child host{test::startProgram(
        QORCORE_PROGRAM,
        {"--game-dir", game.path().string(), "--host-loopback", "--no-lan", "--no-zirv", "--host-edit", "Keep",
         "--host-port", "0", "--editor-user-dir", (home / "HU").string(), "--editor-run",
         "session-wait-synced;script.exportQs;wait:5;session-publish;wait:60;session-end;wait:10;session-end:confirm;"
         "wait:30;script.exportQs",
         "--no-gpu", "--log", log.string()},
        env)};
    ASSERT_FALSE(test::awaitLine(log, "map editor: The session ended: you go on editing Keep", 30000).empty())
        << test::readText(log);
    ASSERT_FALSE(test::awaitLine(log, "map editor: Exported " + (folder / "Keep.qs").string(), 10000).empty())
        << test::readText(log);
    EXPECT_EQ(test::readText(folder / "Keep.qs"), source);
    const std::string text = test::readText(log);
    EXPECT_EQ(text.find("Decompiled the map's script"), std::string::npos) << text;
    EXPECT_EQ(test::countLines(text, "edit session: ended by its host, who goes on editing Keep in the editor"), 1u)
        << text;
    EXPECT_EQ(test::countLines(text, "map editor: closed"), 0u) << text;
    const auto written = qor::mapedit::readSidecar(test::readText(folder / "Keep.qxe"));
    EXPECT_EQ(qor::mapedit::sidecarScriptSource(written), std::optional<std::string>(source));
    // The program goes on with the editor open.
    SDL_Delay(1000);
    EXPECT_EQ(test::waitProgram(host.pid, 0), std::nullopt) << text;
}

// A session that carries a mod hands it to a joiner's editor: the mod
// panel follows the session's mod through the editor's session client and
// opens it as a local copy once every file has come.
TEST(Qorcore, AJoinersEditorOpensTheSessionsMod) {
    HostedEstate s;
    const std::string address =
        s.start({"--mods-dir", (s.game / "mods").string(), "--host-edit-mod", "sample", "--no-gpu"});
    ASSERT_FALSE(address.empty()) << test::readText(s.hostLog);

    const auto log = s.home / "joiner.txt";
    Child joiner{
        test::startProgram(QORCORE_PROGRAM,
                           {"--game-dir", s.game.path().string(), "--mods-dir", (s.home / "own-mods").string(),
                            "--no-lan", "--no-zirv", "--connect", address, "--name", "Joiner", "--session-editor",
                            "--editor-user-dir", (s.home / "JU").string(), "--no-gpu", "--log", log.string()},
                           s.env)};
    EXPECT_FALSE(test::awaitLine(log, "map editor: The session's mod sample: saves go to the session", 30000).empty())
        << test::readText(log) << test::readText(s.hostLog);
    const auto copy = s.home / "JU" / "playtest" / "session_mod" / "mods" / "sample";
    EXPECT_EQ(test::readText(copy / "server" / "main.luau"),
              test::readText(s.game / "mods" / "sample" / "server" / "main.luau"));
    EXPECT_EQ(test::readText(copy / "mode.json"), test::readText(s.game / "mods" / "sample" / "mode.json"));
}

// A session hosted from a set-up as the Host dialog gives it, on the
// fixture's Estate, on 127.0.0.1 only.
class HostedFromSetup : public test::LiveAppRig {
public:
    ~HostedFromSetup() override {
        app.editing.mapEditor.reset();
        app.editing.sessionClient.reset();
        app.game.session.reset();
        app.game.listing.reset();
        if (app.game.localHost)
            LocalHost::finish(app.game.localHost);
        app.game.localHost.reset();
        LocalHost::shutdown(0);
        qor::setProgramLog({});
    }
    static qor::mapedit::SessionSetup setup(const std::string& from) {
        qor::mapedit::SessionSetup s;
        s.startMap = from;
        s.sessionMapName = "Estate2";
        return s;
    }
};

TEST_F(HostedFromSetup, HostsOnLoopbackAndOurClientJoins) {
    app.process.options.loopback = true;
    app.process.playerSetup.name = "Abcdefghijklmnopqrst";
    ASSERT_EQ(hostEditSession(app, setup("Estate"), 0, false), "");
    ASSERT_TRUE(app.game.localHost);
    EXPECT_TRUE(app.game.session);
    EXPECT_TRUE(app.editing.sessionHosted);
    // The session's game is the director's to set: its quit menu offers no
    // server options.
    EXPECT_FALSE(canHostOptions(app.game));
    EXPECT_TRUE(std::filesystem::exists(game.path() / "maps" / "Estate2" / "Estate2.map"));
    const std::string address = "127.0.0.1:" + std::to_string(app.game.localHost->boundPort());
    EXPECT_TRUE(log.has("edit session: hosting Estate2 at " + address + " (unlisted)"));
    // A second Host press while the session runs changes nothing.
    EXPECT_EQ(hostEditSession(app, setup("Estate"), 0, false), "a game is already running here");
    EXPECT_TRUE(app.editing.sessionHosted);
}

// The host takes the set-up's player limit within 2 to 32, and lists the
// session under the first 15 characters of the player's name.
TEST_F(HostedFromSetup, TheHostsLimitAndName) {
    app.process.options.loopback = true;
    app.process.playerSetup.name = "Abcdefghijklmnopqrst";
    const std::filesystem::path before = app.process.mapCacheDir;
    for (const auto& [wanted, held] : {std::pair{1, 2u}, std::pair{40, 32u}}) {
        qor::mapedit::SessionSetup s = setup("Estate");
        s.playerLimit = wanted;
        ASSERT_EQ(hostEditSession(app, s, 0, false), "") << wanted;
        const auto [limit, name] = app.game.localHost->withGame([](qor::server::GameHost& g) {
            return std::pair{g.options.maxPlayers, g.options.gameName};
        });
        EXPECT_EQ(limit, held) << wanted;
        EXPECT_EQ(name, "[EDIT] Abcdefghijklmno"); // the director marks a session's name
        EXPECT_EQ(app.process.mapCacheDir, game.path() / "maps");
        endOwnSession(app);
        ASSERT_FALSE(app.game.localHost);
        // Our maps are read where they were before the session.
        EXPECT_EQ(app.process.mapCacheDir, before);
    }
}

TEST_F(HostedFromSetup, ARefusedMapLeavesNothingRunning) {
    app.process.options.loopback = true;
    const std::string why = hostEditSession(app, setup("Nowhere"), 0, false);
    EXPECT_EQ(why.rfind("No map Nowhere in ", 0), 0u) << why;
    EXPECT_FALSE(app.game.localHost);
    EXPECT_FALSE(app.game.session);
    EXPECT_FALSE(app.editing.sessionHosted);
    EXPECT_FALSE(std::filesystem::exists(game.path() / "maps" / "Estate2"));
}

TEST(EditSessionHosting, TheDialogsNoteNamesWhereTheSessionIsSeen) {
    struct Case {
        ListingDecision listing;
        std::string note;
    };
    const Case cases[] = {
        {{0, "ann", ""},
         "Listed online (ZIRV) as ann's game, and on your LAN. Players outside your network need UDP port 18600 "
         "forwarded to this computer (UPnP tries to map it)."},
        {{1, "", "ZIRV is off here (--no-zirv)"},
         "Only players on your LAN will see this session: it isn't listed online because ZIRV is off here "
         "(--no-zirv). To list it online, go back to the main menu, choose Online > Tollmere Online and log in, then "
         "host again."},
        {{2, "", ""}, "Not listed: a local session (join it by address)."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sessionSetupNote(c.listing, 18600), c.note);
}

} // namespace
} // namespace qorsdl

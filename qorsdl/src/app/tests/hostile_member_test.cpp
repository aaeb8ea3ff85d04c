// A session host as a real process beside a hostile member: the member adds
// 2,000 objects under long names alike in all but their ends and sends
// scripts whose every line names one a byte off, asking for reloads all the
// while. The honest editor's moves are answered promptly meanwhile, a player
// joining gets in, and a quit signal ends the host at once.
#include "qorsdl/src/app/tests/app_test_support.h"
#include "qorsdl/src/app/tests/session_member.h"

#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qorsdl {
namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

struct Child {
    int pid = -1;
    ~Child() { test::killProgram(pid); }
};

TEST(Qorcore, AMembersAlikeNamesAndScriptsHoldNeitherTheSessionHostNorItsJoiners) {
    qor::testdata::installTestKeyTable();
    const qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    qor::testdata::TempFolder game("qor-game"), home("qor-home");
    ASSERT_EQ(test::runProgram(TESTDATA_PROGRAM, {game.path().string()}), 0);
    const std::map<std::string, std::string> env = {{"SDL_VIDEO_DRIVER", "offscreen"},
                                                    {"SDL_AUDIO_DRIVER", "dummy"},
                                                    {"XDG_DATA_HOME", (home / "data").string()},
                                                    {"HOME", home.path().string()},
                                                    {"QOR_DATA", ""}};
    // Both members may edit from the start, as the host's editor keeps them.
    std::filesystem::create_directories(home / "HU");
    std::ofstream(home / "HU" / "settings.txt") << "session.alwaysEditor=Ann\nsession.alwaysEditor=Mal\n";
    const auto hostLog = home / "host.txt";
    Child host{test::startProgram(QORCORE_PROGRAM,
                                  {"--game-dir", game.path().string(), "--host-edit", "Estate", "--host-port", "0",
                                   "--editor-user-dir", (home / "HU").string(), "--no-gpu", "--log", hostLog.string()},
                                  env)};
    const std::string address = test::awaitSessionAddress(hostLog);
    ASSERT_FALSE(address.empty()) << test::readText(hostLog);

    // The host answers an address's first few lobby datagrams a second: a
    // second member from this address comes once the first is in.
    test::SessionMember ann(address, "Ann", things, game.path(), home / "AC");
    const auto joinStart = Clock::now();
    while (!ann.editor() && msSince(joinStart) < 20000) {
        ann.pump();
        ann.live.waitForDatagram(2);
    }
    ASSERT_TRUE(ann.editor()) << test::readText(hostLog);
    for (const auto t = Clock::now(); msSince(t) < 1500;) {
        ann.pump();
        ann.live.waitForDatagram(2);
    }
    test::SessionMember mal(address, "Mal", things, game.path(), home / "MC");
    const auto pumpBoth = [&] {
        ann.pump();
        mal.pump();
        ann.live.waitForDatagram(2);
    };
    for (const auto t = Clock::now(); !mal.editor() && msSince(t) < 20000;)
        pumpBoth();
    ASSERT_TRUE(mal.editor()) << test::readText(hostLog);
    std::uint32_t object = 0;
    for (const auto& [id, o] : ann.session.working().objects)
        if (o.carrier == 0) {
            object = id;
            break;
        }
    ASSERT_NE(object, 0u);

    // Mal's edits are sent again after a moment while the session refuses
    // them for the share he has used, as a member who insists would.
    struct Sending {
        std::vector<qor::mapedit::Edit> queue;
        std::optional<std::uint32_t> token;
        Clock::time_point retryAt = Clock::now();
        int committed = 0;
        std::vector<std::string> reports;
    } mals;
    const auto serveMal = [&] {
        if (!mals.token && !mals.queue.empty() && Clock::now() >= mals.retryAt)
            mals.token = mal.session.submit(mals.queue.front());
        for (const auto& e : mal.session.takeEvents()) {
            if (e.kind == qor::mapedit::SessionEventKind::ScriptDiagnostics)
                mals.reports.push_back(e.diagnosticText);
            if (!mals.token || e.a != *mals.token)
                continue;
            if (e.kind == qor::mapedit::SessionEventKind::OwnCommitted) {
                mals.queue.erase(mals.queue.begin());
                mals.token.reset();
                ++mals.committed;
            } else if (e.kind == qor::mapedit::SessionEventKind::Rejected) {
                mals.token.reset();
                mals.retryAt = Clock::now() + std::chrono::milliseconds(500);
            }
        }
    };

    // One op of 2,000 objects, about 680 KB.
    mals.queue.push_back(test::alikeNamedObjects(mal.session.working().objects.rbegin()->first + 1000));
    for (const auto t = Clock::now(); mals.committed == 0 && msSince(t) < 20000;) {
        pumpBoth();
        serveMal();
    }
    ASSERT_EQ(mals.committed, 1);
    ann.session.takeEvents();

    // The flood: the 546 KB script, reloads asked for every 1.6 s, the 32 KB
    // script after 8 s. Ann moves an object every 250 ms; a player joins at
    // 5 s.
    const std::string big = test::scriptOfAlikeNames(546 * 1024);
    const std::string small = test::scriptOfAlikeNames(32 * 1024);
    std::map<std::uint32_t, Clock::time_point> annSent;
    std::vector<double> answers;
    Child player;
    const auto playerLog = home / "player.txt";
    double joinMs = -1;
    bool smallSent = false;
    const auto floodStart = Clock::now();
    auto lastReload = floodStart - std::chrono::seconds(2);
    auto lastMove = floodStart;
    int moves = 0;
    mals.queue.push_back(qor::mapedit::Edit{"Script", {qor::mapedit::ScriptSourceOp{big}}});
    while (msSince(floodStart) < 16000) {
        pumpBoth();
        if (Clock::now() - lastReload >= std::chrono::milliseconds(1600)) {
            lastReload = Clock::now();
            mal.session.reloadScript(false);
        }
        if (!smallSent && msSince(floodStart) >= 8000) {
            smallSent = true;
            mals.queue.push_back(qor::mapedit::Edit{"Script", {qor::mapedit::ScriptSourceOp{small}}});
        }
        if (Clock::now() - lastMove >= std::chrono::milliseconds(250)) {
            lastMove = Clock::now();
            const float x = 1400.0f + static_cast<float>(moves++ % 20) * 10.0f;
            if (const auto token =
                    ann.session.submit(qor::mapedit::Edit{"Move", {qor::mapedit::MoveObjectsOp{{{object, x, 1400}}}}}))
                annSent[*token] = Clock::now();
        }
        for (const auto& e : ann.session.takeEvents()) {
            if (const auto it = annSent.find(e.a);
                it != annSent.end() && e.kind == qor::mapedit::SessionEventKind::OwnCommitted) {
                answers.push_back(std::chrono::duration<double, std::milli>(Clock::now() - it->second).count());
                annSent.erase(it);
            }
        }
        serveMal();
        if (player.pid < 0 && msSince(floodStart) >= 5000)
            player.pid =
                test::startProgram(QORCORE_PROGRAM,
                                   {"--game-dir", game.path().string(), "--connect", address, "--name", "Late",
                                    "--map-cache", (home / "LC").string(), "--no-gpu", "--log", playerLog.string()},
                                   env);
        if (player.pid > 0 && joinMs < 0 &&
            test::countLines(test::readText(playerLog), "edit session: joined, map ed_estat") > 0)
            joinMs = msSince(floodStart) - 5000;
    }
    // The answers still owed come now; none is late.
    for (const auto t = Clock::now(); !annSent.empty() && msSince(t) < 2000;) {
        pumpBoth();
        for (const auto& e : ann.session.takeEvents())
            if (const auto it = annSent.find(e.a);
                it != annSent.end() && e.kind == qor::mapedit::SessionEventKind::OwnCommitted) {
                answers.push_back(std::chrono::duration<double, std::milli>(Clock::now() - it->second).count());
                annSent.erase(it);
            }
    }
    EXPECT_TRUE(annSent.empty()) << annSent.size() << " of Ann's moves unanswered";
    ASSERT_GE(answers.size(), 50u);
    const double longest = *std::max_element(answers.begin(), answers.end());
    EXPECT_LT(longest, 2000.0) << "ms, Ann's longest move";
    RecordProperty("longestMoveMs", static_cast<int>(longest));
    // Both scripts went in, and their compiles ran and were reported: the
    // edits' and the reloads'.
    EXPECT_EQ(mals.committed, 3);
    EXPECT_GE(mals.reports.size(), 3u);
    EXPECT_TRUE(std::any_of(mals.reports.begin(), mals.reports.end(), [](const std::string& s) {
        return s.starts_with("Not reloaded: The script has ");
    })) << (mals.reports.empty() ? std::string() : mals.reports.back());
    EXPECT_GE(joinMs, 0.0) << test::readText(playerLog);
    RecordProperty("playerJoinMs", static_cast<int>(joinMs));

    // A quit signal ends the host within a couple of seconds, its members
    // taking its quit as clients do.
    const auto signalled = Clock::now();
    ASSERT_EQ(::kill(host.pid, SIGTERM), 0);
    std::optional<int> ended;
    while (!(ended = test::waitProgram(host.pid, 0)) && msSince(signalled) < 5000)
        pumpBoth();
    EXPECT_TRUE(ended.has_value()) << test::readText(hostLog);
    RecordProperty("hostEndMs", static_cast<int>(msSince(signalled)));
}

} // namespace
} // namespace qorsdl

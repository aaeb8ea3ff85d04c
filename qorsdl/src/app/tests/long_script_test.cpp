// A designer's long script in a live edit session, over a real session host
// process: the editor's script, of many thousands of lines that pack poorly
// (more chunks than the reliable channel holds in flight), reaches the
// editor as committed and every other member's copy whole.
#include "qorsdl/src/app/tests/app_test_support.h"
#include "qorsdl/src/app/tests/session_member.h"

#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <string>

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

// `lines` lines of 28 bytes that pack poorly, as long texts and tables of
// data do: each line's characters drawn at random.
std::string poorlyPackingScript(int lines, std::uint32_t seed) {
    std::string source;
    std::uint32_t x = seed * 2654435761u + 7;
    for (int n = 0; n < lines; ++n) {
        for (int i = 0; i < 27; ++i) {
            x = x * 1664525u + 1013904223u;
            source += static_cast<char>('!' + (x >> 24) % 90);
        }
        source += '\n';
    }
    return source;
}

TEST(Qorcore, AnEditorsLongScriptReachesEveryMemberOfTheSession) {
    qor::testdata::installTestKeyTable();
    const qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    qor::testdata::TempFolder game("qor-game"), home("qor-home");
    ASSERT_EQ(test::runProgram(TESTDATA_PROGRAM, {game.path().string()}), 0);
    const std::map<std::string, std::string> env = {{"SDL_VIDEO_DRIVER", "offscreen"},
                                                    {"SDL_AUDIO_DRIVER", "dummy"},
                                                    {"XDG_DATA_HOME", (home / "data").string()},
                                                    {"HOME", home.path().string()},
                                                    {"QOR_DATA", ""}};
    std::filesystem::create_directories(home / "HU");
    std::ofstream(home / "HU" / "settings.txt") << "session.alwaysEditor=Ann\n";
    const auto hostLog = home / "host.txt";
    Child host{test::startProgram(QORCORE_PROGRAM,
                                  {"--game-dir", game.path().string(), "--host-edit", "Estate", "--host-port", "0",
                                   "--editor-user-dir", (home / "HU").string(), "--no-gpu", "--log", hostLog.string()},
                                  env)};
    const std::string address = test::awaitSessionAddress(hostLog);
    ASSERT_FALSE(address.empty()) << test::readText(hostLog);

    test::SessionMember ann(address, "Ann", things, game.path(), home / "AC");
    for (const auto t = Clock::now(); !ann.editor() && msSince(t) < 20000;) {
        ann.pump();
        ann.live.waitForDatagram(2);
    }
    ASSERT_TRUE(ann.editor()) << test::readText(hostLog);
    // The host answers an address's first few lobby datagrams a second.
    for (const auto t = Clock::now(); msSince(t) < 1500;) {
        ann.pump();
        ann.live.waitForDatagram(2);
    }
    test::SessionMember bea(address, "Bea", things, game.path(), home / "BC");
    const auto pumpBoth = [&] {
        ann.pump();
        bea.pump();
        ann.live.waitForDatagram(2);
    };
    for (const auto t = Clock::now(); !bea.session.inStep() && msSince(t) < 20000;)
        pumpBoth();
    ASSERT_TRUE(bea.session.inStep()) << test::readText(hostLog);

    // A short script, then ones past what the reliable channel holds in
    // flight at once.
    for (const int lines : {3000, 8000, 16000}) {
        SCOPED_TRACE(lines);
        const std::string script = poorlyPackingScript(lines, static_cast<std::uint32_t>(lines));
        std::string error;
        const std::optional<std::uint32_t> token =
            ann.session.submit(qor::mapedit::Edit{"Script", {qor::mapedit::ScriptSourceOp{script}}}, nullptr, &error);
        ASSERT_TRUE(token) << error;
        bool committed = false;
        std::string refusal;
        const auto sent = Clock::now();
        while (msSince(sent) < 30000 && (!committed || bea.session.working().scriptSource != script) &&
               refusal.empty()) {
            pumpBoth();
            for (const auto& e : ann.session.takeEvents()) {
                if (e.a != *token)
                    continue;
                if (e.kind == qor::mapedit::SessionEventKind::OwnCommitted)
                    committed = true;
                else if (e.kind == qor::mapedit::SessionEventKind::Rejected)
                    refusal = e.text;
            }
        }
        EXPECT_EQ(refusal, "");
        EXPECT_TRUE(committed) << script.size() << " bytes";
        EXPECT_TRUE(bea.session.working().scriptSource == script) << script.size() << " bytes";
        RecordProperty("scriptMs" + std::to_string(lines), static_cast<int>(msSince(sent)));
        // The share of the session's bytes the script took fills again.
        for (const auto t = Clock::now(); msSince(t) < 2500;)
            pumpBoth();
    }
}

} // namespace
} // namespace qorsdl

// A hosted mode's lines in the host's log: each begins with the mode's id,
// both what its scripts write and what the host writes about them (a
// script's error), and none says the id twice.

#include "qorsdl/src/host/tests/local_host_fixture.h"

#include "modes/loader/mode_loader.h"

#include <algorithm>

namespace qorsdl::test {
namespace {

// The "plainlog" mod: its first tick logs a plain text, its second fails.
void writePlainLogMod(qor::testdata::TempFolder& folder) {
    folder.write("mods/plainlog/mode.json", R"({"api": 1, "id": "plainlog", "name": "Plain log"})");
    folder.write("mods/plainlog/server/main.luau", R"(local mode = {}
local ticks = 0
function mode.tick(frame)
    ticks += 1
    if ticks == 1 then
        qor.log("first tick")
    elseif ticks == 2 then
        error("the second tick fails")
    end
end
return mode
)");
}

TEST_F(LocalHostTest, AModesLinesBeginWithItsIdOnce) {
    writeMap();
    writePlainLogMod(folder);
    const qor::modes::LoadReport report = qor::modes::loadMods(folder / "mods", qor::modes::registry());
    ASSERT_NE(std::find(report.loaded.begin(), report.loaded.end(), "plainlog"), report.loaded.end());
    HostSettings s = settings();
    s.mode = "plainlog";
    auto host = make(s);
    const auto scriptError = [this] {
        const std::vector<std::string> lines = logLines();
        return std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
                   return line.starts_with("plainlog: script error: ") &&
                          line.find("the second tick fails") != std::string::npos;
               }) != lines.end();
    };
    EXPECT_TRUE(pumpUntil(*host, [&] { return logCount("plainlog: first tick") == 1 && scriptError(); }));
    LocalHost::finish(host);
    for (const std::string& line : logLines())
        EXPECT_FALSE(line.starts_with("plainlog: plainlog")) << line;
    qor::modes::registry().remove("plainlog");
}

// A mode whose ticks log and then never end is stopped: the host's line
// that says so is the host's own, outside the room and the queue the mode's
// lines take, so a mode that filled them still has its end told.
TEST_F(LocalHostTest, TheLineThatAModeWasStoppedIsTheHostsOwn) {
    writeMap();
    folder.write("mods/endless/mode.json", R"({"api": 1, "id": "endless", "name": "Endless"})");
    folder.write("mods/endless/server/main.luau", R"(local mode = {}
function mode.tick(frame)
    qor.log("tick " .. frame)
    while true do end
end
return mode
)");
    const qor::modes::LoadReport report = qor::modes::loadMods(folder / "mods", qor::modes::registry());
    ASSERT_NE(std::find(report.loaded.begin(), report.loaded.end(), "endless"), report.loaded.end());
    HostSettings s = settings();
    s.mode = "endless";
    auto host = make(s);
    const auto stopped = [](const std::string& line) { return line.starts_with("endless: mode endless stopped: "); };
    EXPECT_TRUE(pumpUntil(*host, [&] {
        const std::vector<std::string> lines = logLines();
        return std::any_of(lines.begin(), lines.end(), stopped);
    }));
    LocalHost::finish(host);
    const std::vector<std::string> scripts = scriptLogLines();
    EXPECT_TRUE(std::any_of(scripts.begin(), scripts.end(),
                            [](const std::string& line) { return line.starts_with("endless: tick "); }));
    EXPECT_FALSE(std::any_of(scripts.begin(), scripts.end(), stopped)) << "told as one of the mode's own lines";
    qor::modes::registry().remove("endless");
}

} // namespace
} // namespace qorsdl::test

#include "server/script/world_reload.h"

#include "script/compile.h"
#include "server/script/world_script.h"
#include "server/world/world.h"

#include <gtest/gtest.h>

namespace qor::server {
namespace {

qor::script::CompileResult compiled(const char* source) {
    qor::script::CompileResult r = qor::script::compile(source, {});
    for (const auto& p : r.problems)
        ADD_FAILURE() << p.pos.line << ": " << p.message;
    return r;
}

TEST(WorldReload, WithoutAMapScriptBothAreRefused) {
    World world;
    const qor::script::CompileResult next = compiled("int count;\nvoid MapInitialize()\n{\n}\n");
    ASSERT_TRUE(next.program);
    for (const qor::script::ReloadReport& report :
         {hotReloadScripts(world, *next.program, next.debugInfo, next.debugInfo),
          restartScripts(world, *next.program)}) {
        EXPECT_FALSE(report.ok);
        ASSERT_EQ(report.lines.size(), 1u);
        EXPECT_EQ(report.lines[0].kind, 1);
        EXPECT_EQ(report.lines[0].text, "no map script runs");
    }
    EXPECT_EQ(world.mapScript, nullptr);
}

TEST(WorldReload, TheRunningScriptIsSwappedKeepingItsGlobalsOrStartedAgain) {
    World world;
    world.mapName = "Cave";
    qor::script::CompileResult old = compiled("int count;\nvoid Bump()\n{\n    count = count + 1;\n}\n");
    ASSERT_TRUE(old.program);
    const qor::script::DebugInfo oldInfo = old.debugInfo;
    WorldScript script(world, std::move(*old.program), 1);
    script.host().start();
    ASSERT_TRUE(script.host().vm.callByName("Bump", 0, 0));
    ASSERT_TRUE(script.host().vm.callByName("Bump", 0, 0));

    const qor::script::CompileResult next =
        compiled("int count;\nint added = 5;\nvoid Bump()\n{\n    count = count + 2;\n}\n");
    ASSERT_TRUE(next.program);
    const qor::script::ReloadReport hot = hotReloadScripts(world, *next.program, oldInfo, next.debugInfo);
    EXPECT_TRUE(hot.ok) << qor::script::reloadSummary(hot);
    EXPECT_EQ(hot.globalsKept, 1);
    EXPECT_EQ(hot.globalsNew, 1);
    ASSERT_TRUE(script.host().vm.callByName("Bump", 0, 0));
    EXPECT_TRUE(script.hasFunction("Bump"));

    const qor::script::ReloadReport restart = restartScripts(world, *next.program);
    EXPECT_TRUE(restart.ok);
    ASSERT_FALSE(restart.lines.empty());
    EXPECT_NE(restart.lines.back().text.find("scripts restarted"), std::string::npos) << restart.lines.back().text;
}

} // namespace
} // namespace qor::server

#include "server/script/world_reload.h"

#include "script/compile.h"
#include "server/script/world_script.h"
#include "server/world/handler_atom.h"
#include "server/world/monster_data.h"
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
        EXPECT_EQ(report.lines[0].text, "no map script is running");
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

// The handlers the map's objects hold are checked against the new script: a
// trigger's, a creature's, a generator's, a trap door's and an item's own,
// after them the polygons'. Each missing name is one line naming the first
// holder.
TEST(WorldReload, HandlersTheObjectsNameThatTheNewScriptLacksAreReported) {
    World world;
    world.mapName = "Cave";
    qor::script::CompileResult old = compiled("void Kept()\n{\n}\nvoid Gone()\n{\n}\nvoid Lost()\n{\n}\n");
    ASSERT_TRUE(old.program);
    const qor::script::DebugInfo oldInfo = old.debugInfo;
    WorldScript script(world, std::move(*old.program), 1);
    script.host().start();

    ServerObject& trigger = *world.objectSlot(3).first;
    trigger.triggerData.make().press.atom = handlerAtom("Gone");
    ServerObject& creature = *world.objectSlot(4).first;
    creature.monsterData.make().handlers[2].atom = handlerAtom("Gone");
    creature.generatorData.make().handlers[1].atom = handlerAtom("Missing");
    ServerObject& item = *world.objectSlot(7).first;
    item.pickupHandler.atom = handlerAtom("Kept");
    item.trapDoorData.make().steppedOn = handlerAtom("Lost");
    world.polygons.emplace_back().enterHandler = "Gone";

    const qor::script::CompileResult next = compiled("void Kept()\n{\n}\n");
    ASSERT_TRUE(next.program);
    for (const bool hot : {true, false}) {
        const qor::script::ReloadReport report = hot ? hotReloadScripts(world, *next.program, oldInfo, next.debugInfo)
                                                     : restartScripts(world, *next.program);
        EXPECT_TRUE(report.ok) << qor::script::reloadSummary(report);
        EXPECT_EQ(report.handlersMissing, 5);
        std::vector<std::string> lines;
        for (const auto& line : report.lines)
            if (line.text.starts_with("the handler function "))
                lines.push_back(line.text);
        EXPECT_EQ(lines, (std::vector<std::string>{
                             "the handler function Gone (named by  3 and 2 more) isn't in the script: "
                             "those calls are skipped",
                             "the handler function Lost (named by  7) isn't in the script: those calls are skipped",
                             "the handler function Missing (named by  4) isn't in the script: those calls are skipped",
                         }));
    }
}

} // namespace
} // namespace qor::server

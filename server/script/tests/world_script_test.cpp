#include "server/script/world_script.h"

#include "script/compile.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <gtest/gtest.h>

#include <bit>

namespace qor::server {
namespace {

// A map script over the host's own world: handles, names, waypoints, groups
// and the client messages the builtins queue.
TEST(WorldScript, MapScriptsRunTheirBuiltinsInTheHostsWorld) {
    World world;
    world.mapName = "Cave";
    world.flags = 0x2100;
    ServerObject& lever = *world.objectSlot(0x4001).first;
    lever.scriptId = 7;
    ServerObject& barrel = *world.objectSlot(0x4002).first;
    barrel.scriptId = 8;
    Waypoint exit;
    exit.id = 3;
    exit.name = "Exit";
    exit.x = 46.0f;
    exit.y = 92.0f;
    exit.enabled = 1;
    world.waypoints.push_back(exit);
    ObjectGroup barrels;
    barrels.id = 5;
    barrels.name = "Barrels";
    barrels.members = {0x4002};
    world.groups.push_back(barrels);

    qor::script::CompileResult compiled = qor::script::compile(R"(
float exitX;
object group;
int found;
void Probe()
{
    found = GetHolder(Object("nothing"));
    exitX = GetWaypointX(Waypoint("Exit"));
    group = ObjectGroup("Barrels");
    GroupDelete(group);
    Music(5, 100);
    SetQuestStatus(4, "Gate");
}
)",
                                                               {});
    for (const auto& p : compiled.problems)
        ADD_FAILURE() << p.pos.line << ": " << p.message;
    ASSERT_TRUE(compiled.program);
    WorldScript script(world, std::move(*compiled.program), 1);
    EXPECT_EQ(world.mapScript, &script);
    qor::script::ScriptHost& host = script.host();
    host.start();
    ASSERT_TRUE(host.vm.callByName("Probe", 0, 0));

    EXPECT_EQ(script.objectHandle(0x4001), 7u);
    EXPECT_EQ(script.objectByHandle(7), 0x4001u);
    EXPECT_EQ(script.objectByHandle(8), 0u); // deleted by the script
    std::span<std::int32_t> g = host.vm.globals();
    ASSERT_GE(g.size(), 7u);
    EXPECT_EQ(std::bit_cast<float>(g[4]), 46.0f); // exitX
    EXPECT_EQ(g[5], 5);                           // group
    EXPECT_EQ(barrel.deleted, 1);
    ASSERT_EQ(world.clientMessages.size(), 1u);
    EXPECT_EQ(world.clientMessages[0].bytes, (std::vector<std::uint8_t>{0xE5, 0x05, 0x64}));
    EXPECT_EQ(world.clientMessages[0].target, 0u);
    ASSERT_NE(script.questVariables(), nullptr);
    EXPECT_EQ(script.questVariables()->get("Cave", "gate"), 4);
}

} // namespace
} // namespace qor::server

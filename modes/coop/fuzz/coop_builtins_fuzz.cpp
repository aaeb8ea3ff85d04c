// The fifteen builtins the party takes over, called with arbitrary stacks,
// callers and triggers on a two-member party on a real game host: nothing
// may crash, and the stack ends as the builtin's own effect leaves it.

#include "modes/coop/coop_director.h"
#include "modes/coop/tests/coop_director_test_access.h"

#include "server/host/game_host.h"
#include "server/script/world_script.h"
#include "server/world/monster_data.h"
#include "server/world/world.h"

#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/map_writer.h"
#include "qor/net/message_codec.h"
#include "qor/script/builtin_table.h"
#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"
#include "script/compile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct Fixture {
    qor::things::ThingDb things;
    qor::things::GameData gameData{"XPTable = 0 0 100 300 700\nBaseHealth = 50\n"};
    qor::testdata::TempFolder folder{"qor-coop-builtins-fuzz"};
    std::filesystem::path mapPath;
    qor::script::Program program;

    Fixture() {
        qor::testdata::ThingDbBuilder b;
        b.addTypeOfClass("NewPlayer", "PLAYER", {"EXTENT = CIRCLE 10"});
        b.addTypeOfClass("PlayerFemale", "PLAYER", {"EXTENT = CIRCLE 10"});
        b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
        b.addTypeOfClass("Ghoul", "MONSTER", {"HEALTH = 50", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate"});
        b.addTypeOfClass("SpellBook", "READABLE",
                         {"EXTENT = CIRCLE 4", "PICKUP = SpellBookPickup", "USE = SpellRewardUse"});
        b.addTypeOfClass("Quiver", "WEAPON", {"EXTENT = CIRCLE 4", "PICKUP = WeaponPickup"});
        b.addTypeOfClass("GoldKey", "KEY", {"EXTENT = CIRCLE 4"});
        b.addFloor("Plain");
        things = b.parsed();
        qor::testdata::MapBuilder m;
        for (std::uint8_t x = 0; x < 20; ++x)
            for (std::uint8_t y = 0; y < 20; ++y)
                m.addFloor(x, y, 0);
        m.addObject("PlayerStart", 1, 200, 200).version = 60;
        m.addObject("Ghoul", 2, 240, 200).version = 60;
        m.addObject("SpellBook", 3, 260, 200).version = 60;
        m.addObject("Quiver", 4, 280, 200).version = 60;
        m.addObject("GoldKey", 5, 300, 200).version = 60;
        std::filesystem::create_directories(folder / "fuzz");
        mapPath = folder / "fuzz" / "fuzz.map";
        qor::map::writeMapFile(mapPath, m.build(), things, qor::testdata::testKeyTable());
        program = std::move(*qor::script::compile("string s = \"Quest\";\nvoid Go()\n{\n}\n", {}).program);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    qor::coop::CoopDirector director(qor::coop::CoopDirector::Options{});
    qor::server::GameHost::Options options;
    options.seed = 1;
    options.keys = qor::StockKeys(qor::testdata::testKeyTable());
    options.gameData = &fixture.gameData;
    director.configure(options);
    qor::server::GameHost host(fixture.things, fixture.mapPath, options);
    director.start(host);
    for (std::uint8_t peer = 1; peer <= 2; ++peer) {
        qor::net::ClientAccept a;
        qor::net::setText(a.playerName, peer == 1 ? u"Lead" : u"Two", 24);
        const auto accept = qor::net::encodeToBytes(a);
        host.acceptPlayer(peer, accept.data(), accept.size());
        const std::uint8_t ready[2] = {0xAD, 0xC0};
        host.handleClientMessages(peer, ready, 2);
    }
    host.frame(34);
    director.tick(host, 34);
    qor::server::World& w = host.world();
    if (qor::server::ServerObject* ghoul = w.objectByScriptId(2); ghoul && ghoul->monsterData) {
        ghoul->monsterData->dialogStart = 0;
        ghoul->monsterData->dialogEnd = 0;
    }
    qor::server::WorldScript script(w, qor::script::Program(fixture.program), 1);
    qor::script::ScriptHost& scriptHost = script.host();
    scriptHost.start();
    qor::script::Vm& vm = scriptHost.vm;
    qor::server::ScriptVmState state{vm, scriptHost};
    std::vector<std::uint32_t> ids;
    for (std::uint8_t peer = 1; peer <= 2; ++peer)
        if (const qor::server::ServerObject* unit = host.playerObject(peer))
            ids.push_back(unit->id);
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::int32_t builtin = qor::coop::CoopDirectorTestAccess::builtinIds(director)[data[at] % 15];
        const std::size_t depth = std::min<std::size_t>(data[at + 1] & 7, (size - at - 2) / 2);
        const std::uint8_t who = data[at + 1] >> 3;
        at += 2;
        vm.sp = 0;
        for (std::size_t i = 0; i < depth; ++i, at += 2) {
            // Small numbers name map objects, the caller (-1) and the trigger
            // (-2); the rest are amounts, flags and junk.
            const auto v = static_cast<std::int8_t>(data[at]);
            vm.push(data[at + 1] & 1 ? v : static_cast<std::int32_t>(v) * 97);
        }
        vm.caller = ids.empty() ? 0 : ids[who % ids.size()] * ((who >> 2) & 1);
        vm.trigger = (who & 0x8) ? w.objectByScriptId(2) ? w.objectByScriptId(2)->id : 0 : 0;
        if (builtin < 0)
            continue;
        const auto number = static_cast<std::uint32_t>(builtin);
        const qor::script::StackEffect effect = qor::script::builtinStackEffect(number);
        const std::uint64_t before = vm.sp;
        const std::optional<std::int32_t> taken = director.builtin(script, number, &state);
        const std::uint64_t expected =
            taken ? before - std::min<std::uint64_t>(before, effect.arguments) + effect.results : before;
        if (vm.sp != expected)
            std::abort();
        if (who & 0x10) {
            host.frame(68);
            director.tick(host, 68);
        }
    }
    director.stop(host);
    return 0;
}

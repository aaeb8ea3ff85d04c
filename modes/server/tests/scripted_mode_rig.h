#pragma once

// A scripted mode of one script held in memory, started on a real game host
// over a small floored square with one player start: the set-up the mode's
// benchmarks and fuzz targets share. What differs between them (extra thing
// types, the square's size, the VM's limits, the mode's context) is said in
// the Setup.

#include "modes/server/scripted_mode.h"

#include "server/host/game_host.h"
#include "server/rules/shipped_seams.h"

#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/map_writer.h"
#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qor::modes::script::test {

struct ScriptedModeRig {
    struct Setup {
        std::string_view folder = "qor-scripted-mode";
        std::string packageId = "bench";
        std::string script = "local mode = {}\nreturn mode\n";
        std::string gameData = "XPTable = 0 0 100 300 700\nBaseHealth = 50\n";
        std::uint8_t cells = 16; // the floored square's side, in cells
        float startX = 100, startY = 100;
        // Installs the shipped rules and the test key table first (a target
        // without the test rules' own installer).
        bool shippedSeams = false;
        // Types and walls beyond NewPlayer, PlayerStart and the floor "Plain".
        std::function<void(qor::testdata::ThingDbBuilder&)> moreThings;
        // The mode's context, with the rig's folder at hand.
        std::function<void(ServerContext&, const std::filesystem::path&)> context;
        std::optional<LuauVm::Limits> limits;
        // Natives of the test's own (the global `owner`), added before the
        // scripts load.
        std::map<std::string, ScriptedMode::OwnerFunction> ownerFunctions;
    };

    qor::things::ThingDb things;
    qor::things::GameData gameData;
    qor::testdata::TempFolder folder;
    std::unique_ptr<ScriptedMode> mode;
    std::unique_ptr<qor::server::GameHost> host;

    explicit ScriptedModeRig(const Setup& setup) : gameData(setup.gameData), folder(setup.folder) {
        if (setup.shippedSeams) {
            qor::server::installShippedSeams();
            qor::testdata::installTestKeyTable();
        }
        qor::testdata::ThingDbBuilder b;
        b.addTypeOfClass("NewPlayer", "PLAYER", {"EXTENT = CIRCLE 10"});
        b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
        b.addFloor("Plain");
        if (setup.moreThings)
            setup.moreThings(b);
        things = b.parsed();
        qor::testdata::MapBuilder m;
        for (std::uint8_t x = 0; x < setup.cells; ++x)
            for (std::uint8_t y = 0; y < setup.cells; ++y)
                m.addFloor(x, y, 0);
        m.addObject("PlayerStart", 1, setup.startX, setup.startY).version = 60;
        const std::filesystem::path map = folder / "arena" / "arena.map";
        std::filesystem::create_directories(map.parent_path());
        qor::map::writeMapFile(map, m.build(), things, qor::testdata::testKeyTable());
        auto package = std::make_shared<ModPackage>();
        package->manifest.id = setup.packageId;
        package->readOverride = [script = setup.script](std::string_view path) -> std::optional<std::string> {
            if (path == "server/main.luau")
                return script;
            return std::nullopt;
        };
        ServerContext context;
        if (setup.context)
            setup.context(context, folder.path());
        mode = setup.limits ? std::make_unique<ScriptedMode>(package, context, *setup.limits)
                            : std::make_unique<ScriptedMode>(package, context);
        for (const auto& [name, function] : setup.ownerFunctions)
            mode->addOwnerFunction(name, function);
        qor::server::GameHost::Options o;
        o.keys = qor::StockKeys(qor::testdata::testKeyTable());
        o.seed = 1;
        o.gameData = &gameData;
        mode->configure(o);
        host = std::make_unique<qor::server::GameHost>(things, map, std::move(o));
        mode->start(*host);
    }
};

} // namespace qor::modes::script::test

#include "qorsdl/src/app/host_edit_start.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/host/local_host.h"

#include "modes/mods/manifest.h"
#include "qor/core/files.h"
#include "qorsdl/src/editor/document/map_names.h"
#include "qorsdl/src/editor/document/stock_maps.h"

#include <fmt/format.h>

#include <system_error>

namespace qorsdl {

namespace fs = std::filesystem;

qor::server::EditSessionDirector::Config commandLineEditSession(const App& app, const LaunchOptions& o,
                                                                std::string& map) {
    qor::server::EditSessionDirector::Config c;
    c.mapsFolder = app.gameDir / "maps";
    c.mapName = o.hostEditMap;
    if (qor::mapedit::isStockMap(c.mapName)) {
        // A session publishes its map under its own name, never a stock one.
        const std::string copy = qor::mapedit::suggestMapName(c.mapName);
        const fs::path from = qor::resolveIgnoringCase(c.mapsFolder / c.mapName / (c.mapName + ".map"));
        const fs::path to = c.mapsFolder / copy / (copy + ".map");
        std::error_code ec;
        if (!fs::exists(to, ec)) {
            fs::create_directories(to.parent_path(), ec);
            fs::copy_file(from, to, ec);
            if (ec)
                throw std::runtime_error(fmt::format("edit session: {} can't be copied: {}", c.mapName, ec.message()));
        }
        logLine(fmt::format("edit session: the stock map {} is edited as {}", c.mapName, copy));
        c.mapName = copy;
    }
    map = c.mapName;
    c.hostName = app.playerSetup.name;
    c.log = [](const std::string& line) { logLine(line); };
    if (!o.hostEditMod.empty()) {
        // The id names a folder only once it is known to be one.
        if (qor::modes::script::isKey(o.hostEditMod))
            c.modFolder = hostModsFolder() / o.hostEditMod;
        else
            logLine(fmt::format("edit session: no mod carried: \"{}\" isn't a mod's id", o.hostEditMod));
    }
    return c;
}

} // namespace qorsdl

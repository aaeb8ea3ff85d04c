// Opening the Host dialog: the maps a session can start from and the record
// it starts with; the session steps' place in the runner.

#include "qorsdl/src/editor/core/map_editor.h"

#include "mapedit/document/stock_maps.h"
#include "qor/core/files.h"

#include <algorithm>
#include <system_error>

namespace qorsdl {

namespace fs = std::filesystem;

namespace {

// The game's maps not listed under exactly their name yet: folders (links
// followed) holding a file named like the folder with ".map", in any case.
void addGameMaps(const fs::path& folder, std::vector<qor::mapedit::MapListEntry>& list) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_directory(typeError))
            continue;
        const std::string name = it->path().filename().string();
        if (std::any_of(list.begin(), list.end(), [&](const qor::mapedit::MapListEntry& e) { return e.name == name; }))
            continue;
        const fs::path file = qor::resolveIgnoringCase(it->path() / (name + ".map"));
        std::error_code existsError;
        if (!fs::exists(file, existsError))
            continue;
        list.push_back({name, file, qor::mapedit::isStockMap(name)});
    }
}

} // namespace

void MapEditor::openHostSessionDialog(std::function<void(qor::mapedit::SessionSetup)> onHost,
                                      std::function<void()> onCancel) {
    onHostSession = std::move(onHost);
    onHostCancelled = std::move(onCancel);
    scanMaps();
    std::vector<qor::mapedit::MapListEntry> entries = mapList;
    if (!context.gameFolder.empty()) {
        const fs::path gameMaps = context.gameFolder / "maps";
        std::error_code ec;
        const bool same = fs::equivalent(gameMaps, context.mapsFolder, ec) && !ec;
        if (!same)
            addGameMaps(gameMaps, entries);
    }
    qor::mapedit::SessionSetup setup;
    setup.newMap.title = newMapOptions.title;
    setup.newMap.flooredArea = newMapOptions.flooredSize;
    setup.newMap.baseFloor = newMapOptions.baseFloor;
    setup.newMap.gameTypes = newMapOptions.gameTypes;
    setup.newMap.playerStart = newMapOptions.startInMiddle;
    // The map open here is the one the user most likely means to share.
    setup.startMap = !mapName.empty() ? mapName : document.name;
    if (hosting)
        hosting->open(std::move(entries), std::move(setup), gameListNote, gameListWarning);
}

bool MapEditor::sessionStep(const std::string& step) {
    return hosting && hosting->sessionStep(*this, step);
}

} // namespace qorsdl

#include "server/host/solo_save_seams.h"

#include "server/saves/solo_map_entry.h"
#include "server/world/simulation.h"

#include "qor/player/save_folder_operations.h"

namespace qor::server {

SoloSaveSeams::SoloSaveSeams(Simulation& sim) : seams_(sim.seams()), next_(seams_.quest) {
    seams_.quest = this;
    sim.options.seams = &seams_;
    if (sim.world)
        sim.world->seams = &seams_;
}

std::optional<std::filesystem::path> SoloSaveSeams::saveWorkingCopy(const std::filesystem::path& folder,
                                                                    std::string_view mapName) {
    return qor::player::workingMapPath(folder, mapName);
}

void SoloSaveSeams::settleLocalPlayerObjects(Simulation& sim, bool restoring, const std::vector<std::uint32_t>& ids) {
    finishMapEntry(sim, restoring, ids);
}

} // namespace qor::server

#include "modes/tide/director_calls.h"

#include "modes/common/shared_routines.h"

#include <cstdio>

namespace qor::server {

namespace {

// One line per seam and process.
void notInThisBuild(bool& told, const char* what) {
    if (!told) {
        told = true;
        std::fprintf(stderr, "tide: %s: not in this build\n", what);
    }
}

} // namespace

bool tideChatLine(TideDirector&, GameHost&, std::uint8_t, std::u16string_view) {
    static bool told = false;
    notInThisBuild(told, "chat lines");
    return false;
}

void tideClientMessage(TideDirector&, GameHost&, std::uint8_t, std::span<const std::uint8_t>) {
    static bool told = false;
    notInThisBuild(told, "messages from clients");
}

void tideCarryIds(TideDirector&, const KeyCarry&) {
    static bool told = false;
    notInThisBuild(told, "ids carried over a map change");
}

bool tideGiveWeapon(TideDirector&, std::string_view, int, int) {
    static bool told = false;
    notInThisBuild(told, "giving weapons");
    return false;
}

bool tideGivePassive(TideDirector&, std::string_view, int, int) {
    static bool told = false;
    notInThisBuild(told, "giving passives");
    return false;
}

bool tideGiveXp(TideDirector&, GameHost&, std::string_view, int) {
    static bool told = false;
    notInThisBuild(told, "giving experience");
    return false;
}

std::size_t tideHordeSize(const TideDirector& director) {
    return director.horde.members.size();
}

unsigned removeOldTideMaps(const std::filesystem::path& folder) {
    return static_cast<unsigned>(removeFoldersWhere(folder, generatedMapName));
}

} // namespace qor::server

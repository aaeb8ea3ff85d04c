#include "modes/tide/director_calls.h"

namespace qor::server {

bool tideChatLine(TideDirector& director, GameHost& host, std::uint8_t peer, std::u16string_view line) {
    return director.onChatLine(host, peer, line);
}

void tideClientMessage(TideDirector& director, GameHost& host, std::uint8_t peer,
                       std::span<const std::uint8_t> message) {
    director.onMessage(host, peer, message);
}

void tideCarryIds(TideDirector& director, const KeyCarry& carry) {
    director.remapHeldIds(carry);
}

bool tideGiveWeapon(TideDirector& director, std::string_view name, int weapon, int level) {
    return director.giveWeapon(name, weapon, level);
}

bool tideGivePassive(TideDirector& director, std::string_view name, int passive, int level) {
    return director.givePassive(name, passive, level);
}

bool tideGiveXp(TideDirector& director, GameHost& host, std::string_view name, int xp) {
    return director.giveXp(host, name, xp);
}

std::size_t tideHordeSize(const TideDirector& director) {
    return director.hordeSize();
}

unsigned removeOldTideMaps(const std::filesystem::path& folder) {
    return static_cast<unsigned>(TideDirector::removeOldTideMaps(folder));
}

} // namespace qor::server

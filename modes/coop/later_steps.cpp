// The party rules this build does not have yet. Each step is named where
// the director's frame and hooks call it, says once that it is missing and
// answers as the world would without a mode: the cinematics relay and talk
// mirroring, roster and party creatures, health bars, size scaling, shared
// keys, falls and returns, ways on and map changes, party saves and the
// catch-up.

#include "modes/coop/coop_director.h"

namespace qor::coop {

void CoopDirector::loadPartyCharacter(PartyMember&) {
    laterStep("party characters");
}

void CoopDirector::savePartyMember(PartyMember&) {
    laterStep("party saves");
}

void CoopDirector::catchUp(PartyMember& member) {
    laterStep("catch-up");
    member.caughtUp = true;
}

void CoopDirector::mapChangeWork() {
    laterStep("map corrections");
}

void CoopDirector::startWork() {
    laterStep("party roll");
}

void CoopDirector::partyRestore() {
    laterStep("party restore");
}

void CoopDirector::scaleCreatureHealth(bool) {
    laterStep("party size scaling");
}

void CoopDirector::wayOnCountdown() {
    laterStep("way-on countdown");
}

void CoopDirector::returns() {
    laterStep("returns");
}

bool CoopDirector::onMapExit(const std::string& mapName, qor::server::ServerObject* exit) {
    laterStep("ways on");
    return savedMapExit_ ? savedMapExit_(mapName, exit) : true;
}

void CoopDirector::onClientReady(std::uint8_t) {
    laterStep("map corrections for arrivals");
}

std::optional<std::vector<std::uint8_t>> CoopDirector::rewriteMessage(std::uint8_t, std::span<const std::uint8_t>) {
    laterStep("map corrections for arrivals");
    return std::nullopt;
}

void CoopDirector::onCharacterReceived(std::uint8_t, bool) {
    laterStep("party characters");
}

} // namespace qor::coop

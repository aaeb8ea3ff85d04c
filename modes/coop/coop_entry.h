#pragma once

// The co-op campaign's entry in the mode registry: what the menus show,
// the director its server factory builds and the co-op client its client
// factory builds.

#include "modes/coop/coop_director.h"
#include "modes/registry/registry.h"

#include <map>
#include <string>

namespace qor::coop {

// The director's options from the host's chosen option texts ("class",
// "difficulty": a choice's index in decimal, read as strtol does and held
// to its range) and the seed.
CoopDirector::Options directorOptions(const std::map<std::string, std::string>& options, std::uint32_t seed);

} // namespace qor::coop

namespace qor::modes {

// Adds the "coop" entry; the registry's refusal (a second "coop", a code
// another mode claims) reaches the caller.
void registerMode_coop(Registry& registry);

} // namespace qor::modes

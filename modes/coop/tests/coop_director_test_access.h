#pragma once

// What the tests, benchmarks and fuzzers read or set of a CoopDirector's own
// state.

#include "modes/coop/coop_director.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qor::coop {

struct CoopDirectorTestAccess {
    static const std::array<std::int32_t, 15>& builtinIds(const CoopDirector& o) { return o.builtinIds_; }
    static bool goNow(const CoopDirector& o) { return o.goNow_; }
    static std::vector<PartyMember>& partyMembers(CoopDirector& o) { return o.party_; }
    static std::set<std::uint8_t>& sceneWait(CoopDirector& o) { return o.sceneWait_; }
    static std::set<std::uint32_t>& sceneViewers(CoopDirector& o) { return o.sceneViewers_; }
    static std::uint32_t& wipeBy(CoopDirector& o) { return o.wipeBy_; }
    static float healthScale(const CoopDirector& o) { return o.healthScale_; }
    static const std::map<std::string, PartyRecord>& partyRoll(const CoopDirector& o) { return o.partyRoll_; }
    static std::vector<std::uint32_t>& fileStatics(CoopDirector& o) { return o.fileStatics_; }
    static std::map<std::uint16_t, std::uint16_t>& wallRenumber(CoopDirector& o) { return o.wallRenumber_; }
    static std::vector<std::uint16_t>& goneWalls(CoopDirector& o) { return o.goneWalls_; }
};

} // namespace qor::coop

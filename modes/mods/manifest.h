#pragma once

// A mod's mode.json read against fixed rules into its description. Reading
// is a pure function of the text; the first broken rule ends it with one
// message beginning "mode.json: ".

#include "modes/mods/json.h"
#include "modes/registry/mode_entry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qor::modes::script {

struct ModeManifest : ModeInfo {
    std::int32_t api = 0;
    std::string server = "server/main.luau";
    std::string ui;
    std::int32_t uiApi = 1;
    bool needsOwnClients = false;
    std::uint16_t minClientLevel = 0;
    bool clientKeys = false;
    bool noMapRespawns = false;
    bool pickupAnyClass = false;
    bool pickupDuplicates = false;
    std::uint32_t gameplaySet = 0;
    std::uint32_t gameplayOn = 0;
    std::uint32_t gameFlags = 0;
};

namespace gameplay {
inline constexpr std::uint32_t kTeamDamage = 1;
inline constexpr std::uint32_t kAutoAssign = 2;
inline constexpr std::uint32_t kTeamPlay = 4;
} // namespace gameplay

inline constexpr std::uint32_t kArenaLook = 0x0100;
inline constexpr std::uint32_t kCtfLook = 0x0020;

struct ModeManifestResult {
    std::optional<ModeManifest> manifest;
    std::string error;
};

ModeManifestResult readModeManifest(std::string_view text);

// 1 to 32 of a-z, 0-9 and _.
bool isKey(std::string_view text);
// A relative '/'-separated path that cannot climb out of its folder: not
// empty, no "..", no leading '/', no ':' and no '\'.
bool isInsidePath(std::string_view text);

} // namespace qor::modes::script

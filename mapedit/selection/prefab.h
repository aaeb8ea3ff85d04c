#pragma once

// Prefabs: named clips kept one to a ".qxprefab" file, placed again in any
// map. The file is text with line feeds: "QoR Core prefab 1", "name " and
// the name (line breaks in it made spaces), then the clip's clipboard text.

#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"
#include "mapedit/grid/selection.h"
#include "mapedit/selection/clip.h"
#include "qor/things/things_fwd.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::mapedit {

struct Prefab {
    std::string name; // any bytes, may be empty
    Clip clip;

    bool operator==(const Prefab&) const = default;
};

inline constexpr std::string_view prefabHeader = "QoR Core prefab 1";
inline constexpr std::string_view prefabExtension = ".qxprefab";
// The longest file name stem a prefab gets.
inline constexpr std::size_t maxPrefabStem = 64;
// Files in a prefab folder past this size are not read.
inline constexpr std::uint64_t maxPrefabFile = 64ull << 20;

// The name with the selection's content of the kinds switched on.
Prefab makePrefab(std::string name, const MapDocument& doc, const Selection& sel, bool walls, bool tiles, bool objects,
                  bool waypoints);

// The name with every byte but ASCII letters, digits, space, '-' and '_'
// made '_', cut to maxPrefabStem bytes ("prefab" when empty), and ".qxprefab".
std::string prefabFileName(std::string_view name);

std::string prefabText(const Prefab& prefab, const things::ThingDb& things);

// None for any text that is not a prefab; shared files reach here.
std::optional<Prefab> parsePrefab(std::string_view text, const things::ThingDb& things);

// Writes the prefab into the folder (made when missing) and gives the path.
// A file of the same stem that holds another name is kept: the first free
// stem "<stem>_2", "<stem>_3"... is taken instead. Throws std::system_error
// "can't write <path>: <reason>", or the file system's error when the
// folder can't be made; std::invalid_argument "Select what the prefab
// holds first" for an empty clip.
std::filesystem::path savePrefab(const std::filesystem::path& folder, const Prefab& prefab,
                                 const things::ThingDb& things);

// The folder's prefabs by name; files that can't be read or parsed, or are
// too large, are left out. A missing folder gives none.
std::vector<Prefab> listPrefabs(const std::filesystem::path& folder, const things::ThingDb& things);

// The edit "Place prefab <name>" that pastes the prefab centred at the
// point: by whole cells when it has walls or tiles (the target cell kept on
// the grid), by the exact offset otherwise (whole cells when a door is in
// it). A point that is not a finite number places nothing.
Edit placePrefab(const MapDocument& doc, const Prefab& prefab, Selection* out, float px, float py);

} // namespace qor::mapedit

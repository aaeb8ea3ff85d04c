#pragma once
// The host's map cycle ("mapcycle.txt") as the host reads it: which maps each
// mode's section gets, and why each dropped line is dropped.

#include "qorcontent/checks/text_check.h"
#include "qorcontent/gamefiles/game_files.h"

#include "qor/map/map_file.h"
#include "qor/map/map_info.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace videotools::content {

// A map's mode flags by its lowered name (0: no such map, or one that can't
// be read). One lives for one check run, so that each map is read at most
// once however often the text names it.
using MapFlagsCache = std::map<std::string, int, std::less<>>;

// The host's mode flags of the opened game's map of that name (its ".map"
// file; a packed map never matches), through the cache.
int mapModeFlags(const GameFiles& files, std::string_view name, MapFlagsCache& cache);

// The map's MapInfo; qor::FormatError "map has no MapInfo section" when it
// has none.
qor::map::MapInfo mapInfoOf(const qor::map::MapFile& map);

// The facts are the host's own reading of the text; the problems say which
// line is dropped and why.
TextCheck checkMapCycle(std::string_view text, const GameFiles& files);
// The same with a cache the caller keeps for the run.
TextCheck checkMapCycle(std::string_view text, const GameFiles& files, MapFlagsCache& cache);

} // namespace videotools::content

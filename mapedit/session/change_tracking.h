#pragma once

// What a run of operations leaves behind, element by element, and whether
// two values, or two whole documents, are the same. Section values compare
// by the bytes the map file's own writers render for them, so values that
// differ only in what the file does not store are the same; a writer's
// refusal (a Polygons version it cannot write) reaches the caller.

#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"
#include "qor/things/things_fwd.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qor::mapedit {

// A floor cell by world tile coordinates; ordered by x, then y.
using TileCoord = std::pair<std::int32_t, std::int32_t>;

struct RecordedPolygons {
    map::Polygons section;
    std::vector<std::uint32_t> keys;
};

struct RecordedGroups {
    map::GroupData section;
    std::vector<std::uint32_t> keys;
};

// The last state a run of operations gave every element it touched; an
// absent state where the run removed it. Members no operation touched stay
// empty. The base document fills gaps only: the object a move refers to and
// the key lists an operation leaves to the document. It must outlive the
// summary.
class EffectSummary {
public:
    explicit EffectSummary(const MapDocument& base) : base_(&base) {}

    void add(const Op& op);

    std::map<Cell, std::optional<WallState>> walls;
    std::map<TileCoord, std::optional<map::FloorTile>> tiles;
    std::map<std::uint32_t, std::optional<DocObject>> objects;
    std::map<std::uint32_t, std::optional<map::Waypoint>> waypoints;
    std::optional<map::MapInfo> mapInfo;
    std::optional<map::AmbientData> ambient;
    std::optional<map::MapIntro> intro;
    std::optional<map::DebugData> debugData;
    std::optional<RecordedPolygons> polygons;
    std::optional<RecordedGroups> groups;
    std::optional<map::ScriptObject> scriptObject;
    // Set when the run touched the script text; holds the text or none.
    std::optional<std::optional<std::string>> scriptData;

private:
    const MapDocument* base_;
};

// An op's list as the section it replaces, for the section comparisons.
map::Polygons sectionOf(const PolygonsOp& o);
map::GroupData sectionOf(const GroupsOp& o);

bool sameMapInfo(const map::MapInfo& a, const map::MapInfo& b);
bool sameAmbientData(const map::AmbientData& a, const map::AmbientData& b);
bool sameMapIntro(const map::MapIntro& a, const map::MapIntro& b);
bool sameDebugData(const map::DebugData& a, const map::DebugData& b);
bool samePolygons(const map::Polygons& a, const map::Polygons& b);
bool sameGroups(const map::GroupData& a, const map::GroupData& b);
bool sameScriptObject(const map::ScriptObject& a, const map::ScriptObject& b);

// Two wall states field by field; the secret record only when both have one.
bool sameWallState(const std::optional<WallState>& a, const std::optional<WallState>& b);

// Whether the document already holds the section and keys a SetPolygons or
// SetGroups op sets; false for every other kind.
bool alreadyHolds(const MapDocument& doc, const Op& op);

// Objects, the three counters, the key lists, the script text, the section
// names, then the map bytes.
bool sameDocument(const MapDocument& a, const MapDocument& b, const things::ThingDb& things);

// The cell's position in the list counting only the cells before it that
// are placed already; -1 when the list lacks it.
std::int32_t wallListPosition(const std::set<Cell>& placed, const std::vector<Cell>& list, Cell cell);

} // namespace qor::mapedit

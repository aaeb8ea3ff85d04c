#pragma once

// The map check: what the stock game would refuse, crash on or get wrong in
// a document, and what the writer can't store, as a list of issues. Errors
// block saving; warnings only inform.

#include "qor/things/things_fwd.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qor::mapedit {

class MapDocument;

struct Issue {
    int severity = 0; // 0 error, 1 warning
    // The element: a section name, "wall x,y", "tile x,y", "tile pair c,r",
    // "WayPoints #id", "polygon name", "DebugData key", "group name",
    // "object extent (type)", "extent n" or "map". The editor reads the
    // "object ", "wall ", "tile ", "WayPoints #" and "extent " forms back.
    std::string where;
    std::string text;

    bool operator==(const Issue&) const = default;
};

// Reads only its arguments and keeps nothing, so any thread may run it on
// its own copy of a document. Every defect becomes an issue; only exhausted
// memory is thrown.
std::vector<Issue> checkMap(const MapDocument& doc, const things::ThingDb& things);
// The same, handing over the encoded map of its trial write when the check
// got that far (empty when it did not), so that a save encodes once.
std::vector<Issue> checkMap(const MapDocument& doc, const things::ThingDb& things, std::vector<std::uint8_t>& encoded);

// The state of one check: the passes append their findings in order.
class MapChecker {
public:
    MapChecker(const MapDocument& doc, const things::ThingDb& things) : doc_(doc), things_(things) {}

    void addError(std::string where, std::string text);
    void addWarning(std::string where, std::string text);

    void checkVersions();
    void checkWalls();
    void checkTiles();
    void checkKeptPairs();
    void checkMarkers();
    void checkObjects();
    void checkScript();
    void checkTrialWrite();

    bool hasErrors() const;
    std::vector<Issue> take() { return std::move(issues_); }
    // The trial write's encoded map, when it succeeded.
    std::vector<std::uint8_t> takeEncoded() { return std::move(encoded_); }

private:
    const MapDocument& doc_;
    const things::ThingDb& things_;
    std::vector<Issue> issues_;
    std::vector<std::uint8_t> encoded_;
};

// Numbers in where texts and texts: coordinates, wall members, group ids and
// group members as signed 32-bit numbers, everything else unsigned.
std::string signedNumber(std::uint32_t value);

} // namespace qor::mapedit

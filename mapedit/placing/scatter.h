#pragma once

// The scatter brush: each dab lays out new objects of a weighted type list
// at random inside a circle, kept apart from each other and from what the
// map already holds; the stroke's objects become one edit at its end.

#include "mapedit/commands/new_objects.h"
#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"
#include "mapedit/grid/selection.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qor::mapedit {

struct ScatterEntry {
    std::string typeName;
    float weight = 1;

    bool operator==(const ScatterEntry&) const = default;
};

struct ScatterSettings {
    std::vector<ScatterEntry> entries;
    float radius = 92;    // world units
    float density = 0.5f; // objects per floor tile (1058 square units)
    float spacing = 30;   // the least distance between two objects
    bool randomFacing = true;
    bool avoidWalls = true;
    bool onlyOnFloor = true;
    std::uint32_t seed = 1;

    bool operator==(const ScatterSettings&) const = default;
};

// The most objects one dab aims at.
inline constexpr std::size_t maxDabObjects = 4096;

struct ScatterStroke {
    const MapDocument& document;
    NewObjects& maker;
    std::vector<ScatterEntry> entries{};
    float radius = 0;
    float density = 0;
    float spacing = 0;
    bool randomFacing = false;
    bool avoidWalls = false;
    bool onlyOnFloor = false;
    std::uint32_t seed = 0;
    // What the spacing rule keeps away from: the map's objects when the
    // stroke began, then every object the stroke placed.
    std::vector<std::pair<float, float>> used{};
    std::vector<DocObject> placed{};
    std::uint64_t counter = 0;

    // A bucket index over `used`, brought up to date before each spacing
    // test (entries appended since are filed then).
    struct UsedIndex {
        std::vector<std::vector<std::uint32_t>> buckets{};
        std::size_t filed = 0;
    } usedIndex{};
};

ScatterStroke beginScatter(const MapDocument& document, NewObjects& maker, ScatterSettings settings);

// The objects this dab made around the centre, also appended to the stroke.
// A radius or density that is not a finite number above 0 makes nothing.
// Errors of the maker pass through, after what earlier tries placed.
std::vector<DocObject> scatterDab(ScatterStroke& stroke, float x, float y);

// The edit that adds every object of the stroke ("Scatter <n> objects"); an
// empty edit when it placed nothing.
Edit scatterEdit(const ScatterStroke& stroke, Selection* selection = nullptr);

} // namespace qor::mapedit

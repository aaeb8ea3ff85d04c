#pragma once

#include "qor/things/images.h"
#include "qor/things/thing_type.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace videotools::content {

// What a thing.bin holds that its database does not: how the records are
// grouped into sections and in which order, where each type's DRAW, MENUICON
// and PRETTYIMAGE sub-records stood among its lines and how their marker
// lines were spelled, the data of sub-records a later one replaced, and the
// order in which each AVNT record stored its keys. With it the writer gives
// back a stock file byte for byte.

// Section kinds, in the order their numbers are stored in a layout.
enum ThingBinKind : std::uint8_t {
    kFloorSection = 0,
    kEdgeSection = 1,
    kWallSection = 2,
    kSoundSection = 3,
    kSoundOverrideSection = 4,
    kSpellSection = 5,
    kAbilitySection = 6,
    kImageSection = 7,
    kTypeSection = 8,
};

struct ThingBinSection {
    std::uint8_t kind = kTypeSection;
    std::uint64_t first = 0; // position of its first record among the database's records of that kind
    std::uint64_t count = 1; // 1 for FLOR, EDGE, WALL, AVNT and THNG; the stored count otherwise

    bool operator==(const ThingBinSection&) const = default;
};

// Sub-record kinds of a type.
enum TypePartKind : std::uint8_t {
    kDrawPart = 0,
    kMenuIconPart = 1,
    kPrettyImagePart = 2,
};

struct TypePart {
    std::uint64_t position = 0; // attribute lines stored before the sub-record
    std::string line;           // the marker line exactly as stored
    std::uint8_t kind = kDrawPart;
    // Set only on a sub-record that a later one of the same kind replaced; the
    // last one of each kind takes its data from the database.
    std::optional<qor::things::DrawRecord> ownDraw;
    std::optional<qor::things::ImageRef> ownImage;

    bool operator==(const TypePart&) const = default;
};

struct ThingBinLayout {
    std::vector<ThingBinSection> sections;           // in file order
    std::vector<std::vector<TypePart>> typeParts;    // per stock type, by position
    std::vector<std::vector<std::uint8_t>> avntKeys; // per stock AVNT record: keys as stored, no closing 0
    bool complete = false;                           // the check reached the end tag

    bool operator==(const ThingBinLayout&) const = default;
};

} // namespace videotools::content

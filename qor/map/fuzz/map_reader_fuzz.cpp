// Reads arbitrary bytes as a plain (deciphered) map: the container, then every
// section it holds with that section's reader, and every object record with
// its header reader, the nesting of carried objects and a kind's decoder.
// Whatever a reader accepts must write back to the same bytes, except a kind's
// data: its formats normalise some values (an action stack's top byte of 0x80
// to 0xFE reads as an empty stack and is written as 0xFF), so there what was
// written must read back to an equal record and write again to the same bytes
// (idempotence). A kind's writer may also refuse a record its reader accepts,
// one the game could not read back.

#include "qor/core/format_error.h"
#include "qor/map/ambient_data.h"
#include "qor/map/debug_data.h"
#include "qor/map/floor_map.h"
#include "qor/map/group_data.h"
#include "qor/map/map_file.h"
#include "qor/map/map_info.h"
#include "qor/map/map_intro.h"
#include "qor/map/object_data.h"
#include "qor/map/object_nesting.h"
#include "qor/map/object_toc.h"
#include "qor/map/object_xfer.h"
#include "qor/map/polygons.h"
#include "qor/map/script_data.h"
#include "qor/map/script_object.h"
#include "qor/map/wall_lists.h"
#include "qor/map/wall_map.h"
#include "qor/map/waypoints.h"
#include "qor/map/xfer_registry.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

template <typename Read, typename Write>
void roundTrip(std::span<const std::uint8_t> bytes, Read read, Write write) {
    auto record = read(bytes);
    if (write(record) != Bytes(bytes.begin(), bytes.end()))
        __builtin_trap();
}

// Each record's header, then its kind data decoded by a kind picked from the
// type id (there is no thing database here to name it) with type bits from
// the record's second word; the carried objects nested last.
void readObjects(const qor::map::ObjectData& objects) {
    using namespace qor::map;
    std::vector<ObjectXfer> parsed;
    for (const ObjectRecord& record : objects.records) {
        std::optional<ObjectXfer> x;
        try {
            x.emplace(record.data);
        } catch (const qor::FormatError&) {
            continue;
        }
        // What the readers accept, the writers write back unchanged (a
        // refusal escapes as an uncaught exception and is reported).
        if (x->bytes() != record.data)
            __builtin_trap();
        parsed.push_back(*x);

        const XferReaderEntry& kind = xferReaders[record.typeId % xferReaders.size()];
        XferTypeBits bits{record.secondWord, record.secondWord >> 16 | record.secondWord << 16};
        std::uint64_t base = x->headerSize();
        std::optional<XferRecord> decoded;
        try {
            decoded.emplace(readXfer(kind.kind, x->version, x->data.data(), x->data.size(), bits, base));
        } catch (const qor::FormatError&) {
            continue;
        }
        // Some records are read but refused by the writer, which writes
        // nothing the game could not read back (an exit's map name longer
        // than its buffer); what it accepts once it must accept again.
        Bytes written;
        try {
            written = writeXfer(*decoded, x->version, bits, base);
        } catch (const qor::FormatError&) {
            continue;
        }
        if (written == x->data)
            continue;
        // A record holding a NaN is not equal even to itself: for such a
        // record only the bytes can be compared.
        XferRecord again = readXfer(kind.kind, x->version, written.data(), written.size(), bits, base);
        const bool comparable = *decoded == *decoded;
        if ((comparable && !(again == *decoded)) || writeXfer(again, x->version, bits, base) != written)
            __builtin_trap();
    }
    try {
        nestInventories(parsed, parsed.size());
    } catch (const qor::FormatError&) {
    }
}

void readSection(std::string_view name, std::span<const std::uint8_t> data) {
    using namespace qor::map;
    if (name == "MapInfo")
        roundTrip(data, readMapInfo, writeMapInfo);
    else if (name == "MapIntro")
        roundTrip(data, readMapIntro, writeMapIntro);
    else if (name == "AmbientData")
        roundTrip(data, readAmbientData, writeAmbientData);
    else if (name == "DebugData")
        roundTrip(data, readDebugData, writeDebugData);
    else if (name == "ScriptObject")
        roundTrip(data, readScriptObject, writeScriptObject);
    else if (name == "ScriptData")
        roundTrip(data, readScriptData, writeScriptData);
    else if (name == "WayPoints")
        roundTrip(data, readWayPoints, writeWayPoints);
    else if (name == "Polygons")
        roundTrip(data, readPolygons, writePolygons);
    else if (name == "GroupData")
        roundTrip(data, readGroupData, writeGroupData);
    else if (name == "WallMap")
        roundTrip(data, readWallMap, writeWallMap);
    else if (name == "SecretWalls")
        roundTrip(data, readSecretWalls, writeSecretWalls);
    else if (name == "DestructableWalls")
        roundTrip(data, readDestructableWalls, writeDestructableWalls);
    else if (name == "WindowWalls")
        roundTrip(data, readWindowWalls, writeWindowWalls);
    else if (name == "FloorMap") {
        roundTrip(data, readFloorMap, writeFloorMap);
        floorCells(readFloorMap(data));
    } else if (name == "ObjectTOC")
        roundTrip(data, readObjectToc, writeObjectToc);
    else if (name == "ObjectData") {
        roundTrip(data, readObjectData, writeObjectData);
        readObjects(readObjectData(data));
    }
}

// The input is also handed straight to one reader, picked by its first byte,
// so that every section reader and the object records are reached without
// the fuzzer first having to find the container's framing.
void readDirectly(const std::uint8_t* data, std::size_t size) {
    static constexpr std::string_view names[] = {"MapInfo",           "WallMap",      "FloorMap",    "SecretWalls",
                                                 "DestructableWalls", "WayPoints",    "DebugData",   "WindowWalls",
                                                 "GroupData",         "ScriptObject", "AmbientData", "Polygons",
                                                 "MapIntro",          "ScriptData",   "ObjectTOC",   "ObjectData"};
    constexpr std::size_t choices = std::size(names) + 1;
    if (size < 2)
        return;
    std::size_t pick = data[0] % choices;
    if (pick < std::size(names)) {
        try {
            readSection(names[pick], {data + 1, size - 1});
        } catch (const qor::FormatError&) {
        }
        return;
    }
    // One object record of the kind the second byte picks.
    qor::map::ObjectData one;
    qor::map::ObjectRecord& record = one.records.emplace_back();
    record.typeId = data[1];
    record.data.assign(data + 2, data + size);
    record.size = static_cast<std::uint32_t>(record.data.size());
    readObjects(one);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    readDirectly(data, size);
    std::optional<qor::map::MapFile> map;
    try {
        map.emplace(data, size);
    } catch (const qor::FormatError&) {
        return 0;
    }
    if (map->bytes() != Bytes(data, data + size))
        __builtin_trap();
    for (const auto& section : map->sections) {
        try {
            readSection(section.name, section.data);
        } catch (const qor::FormatError&) {
        }
    }
    return 0;
}

#pragma once

#include "qor/core/core_fwd.h"
#include "qor/map/object_data.h"
#include "qor/map/script_handler.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qor::map {

// Writes the object bytes of one record embedded in a monster generator in
// place of its stored bytes (the map writer re-encodes them there); an empty
// hook writes the stored bytes.
using TemplateHook = std::function<void(ByteWriter&, const ObjectRecord&)>;

} // namespace qor::map

namespace qor::map::xfer {

// An object that spawns monsters while a map runs. Its templates are whole
// objects of the monsters it makes, embedded in ObjectData framing whose
// padding is counted from the start of the generator's own object bytes,
// which is why its reader and writer take `base`: the offset of the
// generator's kind data within those bytes.
struct MonsterGenerator {
    struct Template {
        std::string typeName; // thing type of the monster
        ObjectRecord record;  // the monster's own object
        // The objects it carries, flattened depth first: each record's
        // header says how many of the following records it carries.
        std::vector<ObjectRecord> inventory;
        bool operator==(const Template&) const = default;
    };
    using Group = std::vector<Template>;

    std::vector<std::uint8_t> rates; // spawn rate index per slot, at most 3
    std::uint8_t alive = 0;          // running state
    std::uint8_t most = 0;
    std::uint32_t lastSpawn = 0; // running state: frame of the last spawn
    ScriptHandler onHurt;
    ScriptHandler onDie;
    ScriptHandler onCollide;
    ScriptHandler onSpawn;
    std::vector<Group> groups;        // at most 3, group i belongs to slot i
    std::vector<std::uint8_t> limits; // from version 62, at most 3
    std::uint32_t mode = 0;           // from version 63: 0x2 near a player, 0x4 seen
    bool operator==(const MonsterGenerator&) const = default;
};

// What the game's buffers hold.
inline constexpr std::size_t maxGeneratorSlots = 3;
inline constexpr std::size_t maxGeneratorTemplates = 4;

MonsterGenerator readMonsterGenerator(ByteReader& r, std::uint16_t version, std::uint64_t base);

// Refuses, before writing anything, what the reader would refuse or read
// back differently: too many slots or templates, a record whose data is not
// `size` bytes, and a template whose records do not form exactly one object
// with its inventory.
void putMonsterGenerator(ByteWriter& w, const MonsterGenerator& rec, std::uint16_t version, std::uint64_t base,
                         const TemplateHook& templateHook);

// Reads one embedded record and, after it, the records of its inventory
// (depth first, nested at most maxInventoryDepth deep), appending them all.
void readTemplateRecords(ByteReader& r, std::uint64_t base, std::vector<ObjectRecord>& records);

// Writes one embedded record whose type id goes at `position`, counted from
// the start of the generator's object bytes. Only the type id and the object
// bytes are folded into a running CRC; padding, size and second word are not.
void putTemplateRecord(ByteWriter& w, const ObjectRecord& record, std::uint64_t position,
                       const TemplateHook& templateHook);

// A count byte (at most 3) and that many bytes.
std::vector<std::uint8_t> readGeneratorBytes(ByteReader& r);

} // namespace qor::map::xfer

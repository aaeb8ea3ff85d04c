#pragma once

// The world's objects turned back into stock object records: one record for
// a character file or the editor, or the ObjectTOC and ObjectData sections
// of a saved game. Reading records into objects is map_records.h; this is
// its writing half, field for field over the same record structs.

#include "qor/map/object_data.h"
#include "qor/map/object_header.h"
#include "qor/map/object_toc.h"
#include "qor/map/xfer_record.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qor::map {
struct ObjectXfer;
}
namespace qor::things {
class ThingDb;
class ModifierDb;
struct ThingType;
} // namespace qor::things

namespace qor::server {

class ServerObject;
class World;
struct ScriptHandlerSlot;
struct StaticObject;

// The record version each kind is saved with (60 for kinds not listed).
std::uint16_t xferSaveVersion(std::string_view kind);

// Header version and the masks of what a header's details carry.
inline constexpr std::uint16_t savedHeaderVersion = 64;
inline constexpr std::uint32_t savedFlagsMask = 0x11408162;
inline constexpr std::uint32_t savedStatusMask = 0x5E;

// The text before the first NUL byte (the whole text without one).
std::string_view textUpToNul(std::string_view text);

// The first word of the map record's kind data when it holds one, else the
// object's partner id.
std::uint32_t linkOrPartner(const qor::map::ObjectXfer* record, const ServerObject& object);

// A creature's sound set: its own when its AI state names one, else the one
// the sound-set table has under its type name (empty when none).
std::string soundSetName(const World& world, const ServerObject& creature);

// The warrior ability names by number, 0 "ABILITY_INVALID" to 5; empty above.
std::string_view abilityRewardName(std::uint32_t ability);

// The save of the world's objects.
struct ObjectSections {
    qor::map::ObjectToc toc;
    qor::map::ObjectData data;
    // Objects that could not be written (a creature without AI state or map
    // record, a record the format refuses), one line each; the save goes on
    // without them.
    std::vector<std::string> leftOut;
};

ObjectSections objectSections(World& world, const qor::things::ThingDb& things,
                              const qor::things::ModifierDb* modifiers, std::uint32_t now);

// The record of one object without the records of what it carries. Throws
// std::runtime_error for an object of no known type or a creature that
// cannot be written, qor::FormatError for a record the format refuses.
std::vector<std::uint8_t> objectRecordOf(World& world, const qor::things::ThingDb& things,
                                         const qor::things::ModifierDb* modifiers, std::uint32_t now,
                                         ServerObject& object);

// The working state of one save; built for one call and discarded.
class ObjectSaver {
public:
    struct TypeInfo {
        const qor::things::ThingType* type = nullptr;
        std::string xferKind; // the last XFER line, "DefaultXfer" without one
        std::uint32_t classes = 0, subclasses = 0;
        std::uint32_t flags = 0; // the type's flags as objects start with them
        bool hasImage = false;
    };

    ObjectSaver(World& world, const qor::things::ThingDb& things, const qor::things::ModifierDb* modifiers,
                std::uint32_t now);

    World& world;
    const qor::things::ThingDb& things;
    const qor::things::ModifierDb* modifiers;
    std::uint32_t now;
    std::vector<std::optional<TypeInfo>> typeInfos;
    std::vector<std::uint16_t> tocIndex;
    std::uint16_t tocCount = 0;
    std::unordered_map<std::uint32_t, std::uint32_t> mapOrder;
    std::unordered_map<std::uint32_t, std::vector<const ServerObject*>> owned;
    std::vector<std::string> leftOut;

    // Null for id 0 or beyond the thing database.
    const TypeInfo* typeInfo(std::uint16_t typeId);
    // The type id of a type name (0 when the database lacks it).
    std::uint16_t typeIdOf(std::string_view name) const;
    // Hands the type a table-of-contents place unless it has one.
    void givePlace(std::uint16_t typeId);

    qor::map::ObjectHeader headerOf(const ServerObject& object, std::uint8_t inventoryCount);
    qor::map::ScriptHandler handlerOf(const ScriptHandlerSlot& slot) const;
    // A handler read from a record, its name checked against the map script.
    qor::map::ScriptHandler handlerOf(const qor::map::ScriptHandler& stored) const;
    std::vector<std::uint8_t> recordOf(const ServerObject& object, std::uint8_t inventoryCount);
    // Appends the object's entry and those of what it carries, depth first.
    // False when the object cannot be written (no table-of-contents place,
    // or its record failed, noted in leftOut).
    bool appendRecords(const ServerObject& object, std::vector<qor::map::ObjectRecord>& out,
                       const std::vector<const ServerObject*>* carried = nullptr);
    qor::map::ObjectRecord staticRecordEntry(const StaticObject& entry);
    bool saveOrderBefore(const ServerObject& a, const ServerObject& b) const;

    // The kind record (kind_records.cpp and the creature and generator files).
    qor::map::XferRecord xferOf(const ServerObject& object, const TypeInfo& info, const qor::map::ObjectXfer* record);
    qor::map::xfer::ModifierNames modifierNames(const ServerObject& object) const;
    qor::map::xfer::Monster monsterXferOf(const ServerObject& creature, const TypeInfo& info,
                                          const qor::map::xfer::Monster* source);
    qor::map::xfer::Npc npcXferOf(const ServerObject& creature, const qor::map::xfer::Npc* source);
    qor::map::xfer::Buffs buffsOf(const ServerObject& creature) const;
    qor::map::xfer::ActionData actionDataOf(const ServerObject& creature, const qor::map::xfer::ActionData* source);
    qor::map::xfer::Shop shopOf(const ServerObject& creature) const;
    qor::map::xfer::MonsterGenerator generatorXferOf(const ServerObject& generator,
                                                     const qor::map::xfer::MonsterGenerator* source);

    // The world's own (writable) object when `object` is one of the world's
    // objects, null for objects kept outside it (templates, temporaries).
    ServerObject* worldObject(const ServerObject& object) const;
    // The script id of an object of the world (0 when there is none).
    std::uint32_t scriptIdOf(std::uint32_t id) const;

private:
    // The carried objects that appendRecords would write.
    std::vector<const ServerObject*> carriedOf(const ServerObject& object) const;
    bool writable(const ServerObject& object) const;
    int nesting_ = 0; // depth of appendRecords
};

} // namespace qor::server

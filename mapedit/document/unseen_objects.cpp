#include "mapedit/document/unseen_objects.h"

#include "mapedit/document/map_document.h"
#include "qor/things/thing_db.h"

#include <cstdint>

namespace qor::mapedit {

namespace {

// Object flags a map record may store that make the load skip it.
constexpr std::uint32_t activeFlag = 0x4;
constexpr std::uint32_t destroyedFlag = 0x20;

// Class bits.
constexpr std::uint32_t monsterClass = 1u << 1;
constexpr std::uint32_t simpleClass = 1u << 20;
constexpr std::uint32_t complexClass = 1u << 21;
constexpr std::uint32_t immobileClass = 1u << 22;

} // namespace

std::optional<std::string> unseenInGame(const DocObject& object, const things::ThingDb& things) {
    if (object.carrier != 0)
        return std::nullopt;
    if (object.header.details) {
        const std::uint32_t f = object.header.details->flags;
        if (f & destroyedFlag)
            return std::string("it is stored as DESTROYED, so the map's load doesn't place it");
        if (f & activeFlag)
            return std::string("it is stored as ACTIVE (already in the world), so the map's load doesn't place it");
    }
    const things::ThingType* type = things.find(object.typeName);
    if (type == nullptr)
        return std::nullopt;
    const std::uint32_t c = type->classBits();
    if ((c & monsterClass) && !(c & (simpleClass | complexClass | immobileClass)))
        return "its type " + object.typeName +
               " is a creature that is neither COMPLEX nor SIMPLE in thing.bin, so the host never sends it to the "
               "players: nobody sees it";
    return std::nullopt;
}

} // namespace qor::mapedit

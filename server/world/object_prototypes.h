#pragma once

// One prototype object per thing type: reading a type's text is slow, so
// new objects are deep copies of their type's prototype.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace qor::things {
class ThingDb;
struct ThingType;
class GameData;
class ModifierDb;
class MonsterDb;
} // namespace qor::things

namespace qor::server {

class ServerObject;
class World;

struct PrototypeKey {
    const qor::things::ThingDb* things = nullptr;
    const qor::things::ThingType* firstType = nullptr;
    std::size_t typeCount = 0;
    std::uint32_t revision = 0;
    std::uint32_t gameFlags = 0;
    const qor::things::GameData* gameData = nullptr;
    const qor::things::ModifierDb* modifiers = nullptr;
    const qor::things::MonsterDb* monsters = nullptr;
    bool operator==(const PrototypeKey&) const = default;
};

// What creation reads of a type's text besides its set-up, read once per
// type: the INIT function with its parameters, and the last XFER line.
struct TypeInit {
    enum class Kind : std::uint8_t { None, Gold, ChestOrBreak, Facing };
    Kind kind = Kind::None;
    std::uint16_t facing = 0; // Facing: the facing of the INIT's step
};
struct TypeFields {
    TypeInit init;
    std::optional<std::string_view> xfer; // a view into the type's text
};
TypeFields readTypeFields(const qor::things::ThingType& type);

class ObjectPrototypes {
public:
    ObjectPrototypes();
    ~ObjectPrototypes();
    ObjectPrototypes(ObjectPrototypes&&) noexcept;
    ObjectPrototypes& operator=(ObjectPrototypes&&) noexcept;

    bool enabled = true;
    PrototypeKey key;
    std::vector<std::unique_ptr<ServerObject>> prototypes;
    std::vector<std::optional<TypeFields>> fields; // by type, as the prototypes
    std::uint64_t setUps = 0;                      // type set-ups run for prototypes (for tests and benchmarks)
};

// Gives an object in the default state (plus its ids) its type; the second
// form takes the type already found (`things.find(typeName)`, maybe null).
void applyType(ServerObject& object, World& world, const qor::things::ThingDb& things, std::string_view typeName);
void applyType(ServerObject& object, World& world, const qor::things::ThingDb& things, std::string_view typeName,
               const qor::things::ThingType* type);
// The type's prototype from the world's cache, made at the type's first
// use; null while prototypes are off or without a type.
const ServerObject* typePrototype(World& world, const qor::things::ThingDb& things, std::string_view typeName,
                                  const qor::things::ThingType* type);
// Completes a new object copied from its type's prototype (`typePrototype`),
// its ids set: the same object as `applyType` gives, without a second copy.
void applyCopiedType(ServerObject& copy, World& world, const qor::things::ThingDb& things,
                     const qor::things::ThingType& type);
// A type's fields: from the world's cache while prototypes are on, else
// read afresh. `type` is one of `things`' own.
TypeFields typeFields(World& world, const qor::things::ThingDb& things, const qor::things::ThingType& type);
// A complete object of the type, made as creation makes it, but neither
// placed in the world nor given an id; the caller owns it.
std::unique_ptr<ServerObject> makeDetachedObject(World& world, const qor::things::ThingDb& things,
                                                 std::string_view typeName);
// The type's INIT parameters.
void applyTypeInit(World& world, ServerObject& object, const qor::things::ThingType& type, bool firstTime);
void applyTypeInit(World& world, ServerObject& object, const TypeInit& init, bool firstTime);

} // namespace qor::server

#pragma once

// Objects made from the object records of maps, saves and character files:
// ids and position from the header, the type through creation, then the
// kind data read by the reader the type asks for.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace qor::map {
struct ObjectXfer;
namespace xfer {
struct Monster;
struct ActionData;
} // namespace xfer
} // namespace qor::map
namespace qor::things {
class ThingDb;
class ModifierDb;
struct ThingType;
} // namespace qor::things

namespace qor::server {

class ServerObject;
class World;

// How many monster generators may enclose a template: templates nested
// deeper are skipped, so a crafted record cannot recurse without bound.
inline constexpr int maxTemplateNesting = 8;

ServerObject& objectFromRecord(ServerObject& out, const qor::map::ObjectXfer& record, std::string_view typeName,
                               World& world, const qor::things::ThingDb& things,
                               const qor::things::ModifierDb* modifiers, std::uint32_t gameFlags,
                               const std::map<std::uint16_t, std::string>& typeNames, std::uint32_t frame,
                               int nesting = 0);
// The same with the record already shared: the object keeps it as its map
// links rather than a copy.
ServerObject& objectFromRecord(ServerObject& out, std::shared_ptr<const qor::map::ObjectXfer> record,
                               std::string_view typeName, World& world, const qor::things::ThingDb& things,
                               const qor::things::ModifierDb* modifiers, std::uint32_t gameFlags,
                               const std::map<std::uint16_t, std::string>& typeNames, std::uint32_t frame,
                               int nesting = 0);
// The same into an object just made (default-constructed, untouched), which
// is not cleared first; `type` is things.find(typeName). With `typeCopied`
// the object was made as a copy of the type's prototype instead
// (`typePrototype`, not null), which is not copied again.
ServerObject& objectFromRecordFresh(ServerObject& fresh, std::shared_ptr<const qor::map::ObjectXfer> record,
                                    std::string_view typeName, const qor::things::ThingType* type, World& world,
                                    const qor::things::ThingDb& things, const qor::things::ModifierDb* modifiers,
                                    std::uint32_t gameFlags, const std::map<std::uint16_t, std::string>& typeNames,
                                    std::uint32_t frame, int nesting = 0, bool typeCopied = false);
ServerObject& objectFromSavedRecord(ServerObject& out, World& world, const qor::map::ObjectXfer& record,
                                    std::string_view typeName, const qor::things::ThingDb& things,
                                    const qor::things::ModifierDb* modifiers);

// The item kinds the type's XFER line names (readables, rewards, field
// guides, weapons, armour, ammunition) and the modifier names of wands,
// weapons, armour and flags. `knownType`, when given, is
// things.find(knownName): an object's type of that name is not looked up
// again.
void applyTypeXfer(World& world, ServerObject& object, const qor::map::ObjectXfer& record,
                   const qor::things::ThingDb& things, const qor::things::ModifierDb* modifiers,
                   std::string_view knownName = {}, const qor::things::ThingType* knownType = nullptr);

// The creature record of a monster (the object has monster data).
// `things` (may be null) tells which shop items are field guides or ability
// books.
void applyMonsterXfer(World& world, ServerObject& creature, const qor::map::xfer::Monster& record,
                      std::uint16_t version, const qor::things::ThingDb* things,
                      const qor::things::ModifierDb* modifiers, std::uint32_t frame, std::uint32_t gameFlags);
// The creature record of an NPC type, decoded from the object record; a
// record that does not decode as an NPC's changes nothing.
void applyNpcXfer(World& world, ServerObject& creature, const qor::map::ObjectXfer& record, std::uint32_t frame);
// Puts back a saved AI state; references to objects stay script ids in the
// record's pending links until the save loader resolves them.
void restoreAiState(World& world, ServerObject& creature, const qor::map::xfer::ActionData& state,
                    std::uint16_t version, std::uint32_t frame);

} // namespace qor::server

#pragma once

// New object records exactly as the game gives a fresh object: made by the
// host's own creation code in a private world of the editor's and written
// by the host's own object saving, once per type; every further object of
// the type is a copy of that record at a new place. The private world never
// runs a frame, holds no map and is empty between calls; it is never the
// game host's world.

#include "mapedit/commands/new_objects.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace qor::things {
class GameData;
class ModifierDb;
class MonsterDb;
} // namespace qor::things

namespace qor::server {
class World;
}

namespace qor::mapedit {

// The bits of an object's flags that a map stores.
inline constexpr std::uint32_t authoringFlagMask = 0x11408162u;

class Prototypes final : public NewObjects {
public:
    // The modifier and monster tables may be absent; without monster.bin a
    // new creature takes its type's own numbers.
    Prototypes(const things::ThingDb& things, const things::ModifierDb* modifiers, const things::MonsterDb* monsters,
               const things::GameData& gameData);
    ~Prototypes() override;
    Prototypes(const Prototypes&) = delete;
    Prototypes& operator=(const Prototypes&) = delete;

    // FormatError "map editor: object type <name> is not in thing.bin",
    // "map editor: can't make a <name>" or "map editor: a new <name> can't
    // be written: ..."; nothing is kept for the type after a failure.
    DocObject newObject(std::string_view type, float x, float y) override;
    // The authoring flags a new object of the type starts with (making its
    // prototype first when needed).
    std::uint32_t defaultFlags(std::string_view type) override;
    const things::ThingDb& things() const override;

    // The private world, to look at: it holds no object between calls.
    const server::World& world() const;

private:
    struct PrivateWorld;
    const things::ThingDb& things_;
    std::unique_ptr<PrivateWorld> world_;
};

} // namespace qor::mapedit

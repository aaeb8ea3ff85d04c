// A client's "SAVE_SERVER" upload applied to a player of a small solo or
// quest world: arbitrary bytes, and (when the first byte is odd) a valid
// collected file with the rest of the input laid over it. Nothing may
// crash; a file that its own content refuses leaves the player exactly as
// he was; a quest character that was taken stays within the carry limits.

#include "server/saves/inventory_host.h"
#include "server/saves/player_apply.h"
#include "server/saves/player_collect.h"
#include "server/saves/player_file_checks.h"
#include "server/saves/player_sections.h"

#include "server/rules/seam_overrides.h"
#include "server/world/fight.h"
#include "server/world/player_record.h"
#include "server/world/world.h"

#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"
#include "testdata/thing_db_builder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using namespace qor::server;

const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = [] {
        qor::testdata::ThingDbBuilder b;
        b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
        b.addTypeOfClass("RedPotion", "FOOD", {"EXTENT = CIRCLE 4", "SUBCLASS = HEALTH_POTION"});
        b.addTypeOfClass("Apple", "FOOD", {"EXTENT = CIRCLE 4"});
        b.addTypeOfClass("InfinitePainWand", "WEAPON", {"EXTENT = CIRCLE 4"});
        return b.parsed();
    }();
    return db;
}

const qor::things::GameData& numbers() {
    static const qor::things::GameData data{
        "WizardMaxHealth = 100\nWizardMaxMana = 150\nBaseHealth = 100\n"
        "BaseMana = 150\nXPTable = 0 0 100 300 700\nMaxExtraLives = 3\n"
        "ForceOfNatureStaffLimit = 1\n"};
    return data;
}

struct Snapshot {
    std::uint16_t health, maxHealth, mana;
    std::int8_t level;
    std::u16string name;
    std::vector<std::uint32_t> inventory;
    std::array<std::uint8_t, 137> spells;
    std::uint32_t enchantments;
    float experience;
    std::size_t objects;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const World& w, const ServerObject& p) {
    return {p.health,
            p.maxHealth,
            p.playerData->mana,
            p.playerData->level,
            p.playerData->playerName,
            p.inventory,
            p.playerData->spellLevels,
            p.enchantments,
            p.experience,
            w.objects.size()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    static SeamOverrides seams;
    World world;
    world.seams = &seams;
    world.gameData = &numbers();
    world.flags = (data[0] & 2) ? 0x1800 : 0x800;
    world.mapName = "Fuzz";
    std::minstd_rand rng(1);
    Fight fight{world, rng, 100, &things(), nullptr};
    ServerObject& p = *world.createObject(things(), "Hero", 100, 100);
    resetPlayerRecord(world, p, 1, world.flags, 1);
    p.playerData->slot = 31;
    p.playerData->playerName = u"Fuzz";
    ServerObject& held = *world.createObject(things(), "RedPotion", 0, 0);
    held.holderId = p.id;
    p.inventory.push_back(held.id);

    std::vector<std::uint8_t> bytes(data + 1, data + size);
    if (data[0] & 1) {
        // A valid file of this player with the input laid over it.
        const auto file = collectPlayerFile(fight, p);
        if (!file)
            std::abort();
        std::vector<std::uint8_t> valid = encodePlayerSections(*file);
        for (std::size_t i = 0; i + 1 < size; i += 2)
            valid[data[1 + i] % valid.size()] ^= (i + 2 < size ? data[2 + i] : 0xFF);
        bytes = std::move(valid);
        world.clientMessages.clear();
    }

    std::vector<std::uint8_t> padded = bytes;
    padded.resize((padded.size() + 7) / 8 * 8, 0);
    const auto split = splitPlayerSections(padded.data(), padded.size());
    const bool refusedAlone = !split || checkPlayerFile(*split, world, things()).refused;
    const Snapshot before = snapshot(world, p);
    std::uint8_t kind = 0;
    const bool applied = applyPlainFile(fight, p, bytes.data(), bytes.size(), &kind, false);
    if (refusedAlone && (applied || !(snapshot(world, p) == before)))
        std::abort();
    if (kind != 0 && applied)
        std::abort();
    if (applied && (world.flags & 0x1000) && !withinCarryLimits(world, things(), p))
        std::abort();
    return 0;
}

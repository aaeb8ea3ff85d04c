#pragma once

#include "qor/core/ascii_case.h"
#include "qor/core/byte_patch.h"
#include "qor/crypto/key_table.h"
// Fighting behaviour of each kind of monster ("monster.bin"): one record per
// monster kind, named like its object type. Lines may hold for solo games
// only ("SOLO") or for the other games only ("ARENA"), so a table is read for
// one kind of game.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qor::things {

// Every field is set only by its key; a later setting replaces an earlier one.
struct MonsterRecord {
    std::string name;
    std::int32_t experience = 0;
    std::int32_t health = 0;
    std::int32_t questHealth = 0;
    std::int32_t speed = 0;
    float retreatRatio = 0;
    float resumeRatio = 0;
    float fleeRange = 0;
    std::uint16_t status = 0; // bits of monsterStatusNames 0 to 15
    float runMultiplier = 0;
    std::int32_t moveSoundFrameA = 0;
    std::int32_t moveSoundFrameB = 0;
    std::int32_t meleeAttackFrame = 0;
    float meleeAttackRange = 0;
    std::int32_t meleeAttackDamage = 0;
    float meleeAttackImpact = 0;
    std::int32_t meleeAttackDamageType = 0; // position in damageTypeNames
    std::int32_t meleeAttackMinDelay = 0;
    std::int32_t meleeAttackMaxDelay = 0;
    std::int32_t meleeAttackPoisonChance = 0;
    std::int32_t meleeAttackPoisonStrength = 0;
    std::int32_t meleeAttackPoisonMax = 0;
    std::string missileName; // empty for "NULL"
    float missileAttackRange = 0;
    std::int32_t missileAttackFrame = 0;
    std::int32_t missileAttackMinDelay = 0;
    std::int32_t missileAttackMaxDelay = 0;
    std::string dieFunction; // handler names; empty for "NULL"
    std::string deadFunction;
    std::string meleeStrikeFunction;
};

// Damage types by number.
extern const std::array<std::string_view, 18> damageTypeNames;
// Monster status words; name i stands for bit i. Only the first 16 fit a
// record's status.
extern const std::array<std::string_view, 22> monsterStatusNames;

// Record names are looked up without regard to ASCII letter case.
using MonsterNameHash = CaseFreeHash;
using MonsterNameEqual = CaseFreeEqual;

class MonsterDb {
public:
    std::vector<MonsterRecord> records; // file order; equal names all kept
    // First record of each name in any letter case. Keys view the records'
    // names.
    std::unordered_map<std::string_view, std::uint32_t, MonsterNameHash, MonsterNameEqual> index;
    std::uint64_t indexedCount = ~std::uint64_t{0};

    MonsterDb() = default;
    // Parses the deciphered text for a solo game (solo true) or another game.
    // Never fails on content.
    MonsterDb(const void* data, std::size_t size, bool solo);
    MonsterDb(MonsterDb&&) noexcept = default;
    MonsterDb& operator=(MonsterDb&&) noexcept = default;
    MonsterDb(const MonsterDb&) = delete;
    MonsterDb& operator=(const MonsterDb&) = delete;

    // The first record of that name in any letter case, or null.
    const MonsterRecord* find(std::string_view name) const noexcept;

private:
    void parse(std::string_view text, bool solo);
    void buildIndex();
};

// Reads and deciphers the file, lets the content packs patch the text, then
// parses it. Passes on file and cipher errors.
// `keys`: the key table to decipher with, by default the installed one.
MonsterDb loadMonsterDb(const std::filesystem::path& path, bool solo, const BytePatch& patch = {},
                        const StockKeys& keys = {});

} // namespace qor::things

#include "qor/tables/monster_db.h"

#include "qor/core/files.h"
#include "qor/core/rounding.h"
#include "qor/crypto/cipher.h"
#include "qor/tables/text_numbers.h"
#include "qor/tables/word_scanner.h"

namespace qor::things {

const std::array<std::string_view, 18> damageTypeNames{
    "BLADE",    "FLAME", "CRUSH",  "IMPALE", "DRAIN",       "POISON", "DISPEL_UNDEAD", "EXPLOSION", "BITE",
    "ELECTRIC", "CLAW",  "IMPACT", "LAVA",   "DEATH_MAGIC", "PLASMA", "MANA_BOMB",     "ZAP_RAY",   "AIRBORNE_ELECTRIC",
};

const std::array<std::string_view, 22> monsterStatusNames{
    "DESTROY_WHEN_DEAD", "CHECK",    "CAN_BLOCK", "CAN_DODGE",  "unused",          "CAN_CAST_SPELLS",
    "HOLD_YOUR_GROUND",  "SUMMONED", "ALERT",     "INJURED",    "CAN_SEE_FRIENDS", "CAN_HEAL_SELF",
    "CAN_HEAL_OTHERS",   "CAN_RUN",  "RUNNING",   "ALWAYS_RUN", "NEVER_RUN",       "BOT",
    "MORPHED",           "ON_FIRE",  "STAY_DEAD", "FRUSTRATED",
};

namespace {

bool same(std::string_view a, std::string_view b) noexcept {
    return equalsIgnoringCase(a, b);
}

bool isSeparator(char c) noexcept {
    return c == '\0' || c == ' ' || (c >= '\t' && c <= '\r');
}

using Words = WordScanner<isSeparator, false>;

float number(std::string_view v) {
    return static_cast<float>(leadingDecimal(v));
}
std::string text(std::string_view v) {
    return same(v, "NULL") ? std::string() : std::string(v);
}

void damageType(std::int32_t& field, std::string_view v) {
    for (std::size_t i = 0; i < damageTypeNames.size(); ++i)
        if (same(v, damageTypeNames[i]))
            field = static_cast<std::int32_t>(i);
}

std::uint16_t status(std::string_view v) {
    std::uint32_t bits = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t plus = v.find('+', start);
        const std::string_view name = v.substr(start, plus == std::string_view::npos ? plus : plus - start);
        for (std::size_t i = 0; i < monsterStatusNames.size(); ++i)
            if (same(name, monsterStatusNames[i]))
                bits |= 1u << i;
        if (plus == std::string_view::npos)
            break;
        start = plus + 1;
    }
    return static_cast<std::uint16_t>(bits);
}

struct Key {
    std::string_view name;
    void (*apply)(MonsterRecord&, std::string_view);
};

#define QOR_INTEGER(KEY, FIELD)                                                          \
    {                                                                                    \
        KEY, [](MonsterRecord& r, std::string_view v) { r.FIELD = leadingInteger32(v); } \
    }
#define QOR_NUMBER(KEY, FIELD)                                                 \
    {                                                                          \
        KEY, [](MonsterRecord& r, std::string_view v) { r.FIELD = number(v); } \
    }
#define QOR_TEXT(KEY, FIELD)                                                 \
    {                                                                        \
        KEY, [](MonsterRecord& r, std::string_view v) { r.FIELD = text(v); } \
    }

const Key kKeys[] = {
    QOR_INTEGER("EXPERIENCE", experience),
    QOR_INTEGER("HEALTH", health),
    QOR_INTEGER("QUESTHEALTH", questHealth),
    QOR_INTEGER("SPEED", speed),
    QOR_NUMBER("RETREAT_RATIO", retreatRatio),
    QOR_NUMBER("RESUME_RATIO", resumeRatio),
    QOR_NUMBER("FLEE_RANGE", fleeRange),
    {"STATUS", [](MonsterRecord& r, std::string_view v) { r.status = status(v); }},
    QOR_NUMBER("RUN_MULTIPLIER", runMultiplier),
    QOR_INTEGER("MOVE_SOUND_FRAME_A", moveSoundFrameA),
    QOR_INTEGER("MOVE_SOUND_FRAME_B", moveSoundFrameB),
    QOR_INTEGER("MELEE_ATTACK_FRAME", meleeAttackFrame),
    QOR_NUMBER("MELEE_ATTACK_RANGE", meleeAttackRange),
    QOR_INTEGER("MELEE_ATTACK_DAMAGE", meleeAttackDamage),
    QOR_NUMBER("MELEE_ATTACK_IMPACT", meleeAttackImpact),
    {"MELEE_ATTACK_DAMAGE_TYPE", [](MonsterRecord& r, std::string_view v) { damageType(r.meleeAttackDamageType, v); }},
    QOR_INTEGER("MELEE_ATTACK_MIN_DELAY", meleeAttackMinDelay),
    QOR_INTEGER("MELEE_ATTACK_MAX_DELAY", meleeAttackMaxDelay),
    QOR_INTEGER("MELEE_ATTACK_POISON_CHANCE", meleeAttackPoisonChance),
    QOR_INTEGER("MELEE_ATTACK_POISON_STRENGTH", meleeAttackPoisonStrength),
    QOR_INTEGER("MELEE_ATTACK_POISON_MAX", meleeAttackPoisonMax),
    QOR_TEXT("MISSILE_NAME", missileName),
    QOR_NUMBER("MISSILE_ATTACK_RANGE", missileAttackRange),
    QOR_INTEGER("MISSILE_ATTACK_FRAME", missileAttackFrame),
    QOR_INTEGER("MISSILE_ATTACK_MIN_DELAY", missileAttackMinDelay),
    QOR_INTEGER("MISSILE_ATTACK_MAX_DELAY", missileAttackMaxDelay),
    QOR_TEXT("DIE_FUNCTION", dieFunction),
    QOR_TEXT("DEAD_FUNCTION", deadFunction),
    QOR_TEXT("MELEE_STRIKE_FUNCTION", meleeStrikeFunction),
};

#undef QOR_INTEGER
#undef QOR_NUMBER
#undef QOR_TEXT

} // namespace

MonsterDb::MonsterDb(const void* data, std::size_t size, bool solo) {
    // Numbers must read the same on every thread, whatever its rounding.
    RoundingScope nearest(false);
    parse(std::string_view(static_cast<const char*>(data), size), solo);
    buildIndex();
}

void MonsterDb::parse(std::string_view text, bool solo) {
    const std::string_view skipped = solo ? "ARENA" : "SOLO";
    const std::string_view dropped = solo ? "SOLO" : "ARENA";
    Words words(text);
    std::string_view word;
    while (words.next(word)) {
        MonsterRecord record;
        record.name = std::string(word);
        while (words.next(word)) {
            if (same(word, "END"))
                break;
            if (same(word, skipped)) {
                words.skipLine();
                continue;
            }
            if (same(word, dropped))
                continue;
            std::string_view value;
            if (!words.next(value))
                value = {};
            for (const Key& key : kKeys) {
                if (same(word, key.name)) {
                    key.apply(record, value);
                    break;
                }
            }
        }
        records.push_back(std::move(record));
    }
}

void MonsterDb::buildIndex() {
    index.clear();
    index.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        index.emplace(std::string_view(records[i].name), static_cast<std::uint32_t>(i));
    indexedCount = records.size();
}

const MonsterRecord* MonsterDb::find(std::string_view name) const noexcept {
    if (indexedCount == records.size()) {
        const auto it = index.find(name);
        return it == index.end() ? nullptr : &records[it->second];
    }
    for (const MonsterRecord& r : records)
        if (same(r.name, name))
            return &r;
    return nullptr;
}

MonsterDb loadMonsterDb(const std::filesystem::path& path, bool solo, const BytePatch& patch, const StockKeys& keys) {
    std::vector<std::uint8_t> bytes = readFile(path, kMaxGameFileBytes);
    gameFileCipher(kMonsterKey, keys).decipher(bytes.data(), bytes.size());
    if (patch)
        patch(bytes);
    return MonsterDb(bytes.data(), bytes.size(), solo);
}

} // namespace qor::things

#include "qor/things/thing_type.h"

#include "qor/core/ascii_case.h"

#include "qor/core/byte_reader.h"
#include "qor/things/draw_data.h"
#include "qor/things/record_forms.h"
#include "qor/things/record_memory.h"

namespace qor::things {

namespace {

// The C locale's isspace, without the locale.
constexpr bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

using qor::equalsIgnoringCase;

std::string_view trim(std::string_view text) {
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Calls `part` for each non-empty, trimmed part of a '+'-joined text, after
// the shared rules of CLASS and SUBCLASS values (empty or "NULL..." is nothing).
template <typename F>
void forEachPlusPart(std::string_view text, F&& part) {
    text = trim(text);
    if (text.empty())
        return;
    if (text.size() >= 4 && equalsIgnoringCase(text.substr(0, 4), "NULL"))
        return;
    while (!text.empty()) {
        std::size_t plus = text.find('+');
        std::string_view piece = trim(text.substr(0, plus));
        if (!piece.empty())
            part(piece);
        if (plus == std::string_view::npos)
            break;
        text.remove_prefix(plus + 1);
    }
}

constexpr std::string_view subclassGroup0[] = {"HELMET", "SHIELD", "BREASTPLATE", "ARM_ARMOR", "PANTS",
                                               "BOOTS",  "SHIRT",  "LEG_ARMOR",   "BACK"};
constexpr std::string_view subclassGroup2[] = {"SMALL_MONSTER", "MEDIUM_MONSTER", "LARGE_MONSTER", "SHOPKEEPER",
                                               "NPC",           "FEMALE_NPC",     "UNDEAD",        "MONITOR",
                                               "MIGRATE",       "IMMUNE_POISON",  "IMMUNE_FIRE",   "IMMUNE_ELECTRICITY",
                                               "IMMUNE_FEAR",   "BOMBER",         "NO_TARGET",     "NO_SPELL_TARGET",
                                               "HAS_SOUL",      "WARCRY_STUN",    "LOOK_AROUND",   "WOUNDED_NPC"};
constexpr std::string_view subclassGroup3[] = {"SIMPLE",
                                               "APPLE",
                                               "JUG",
                                               "POTION",
                                               "HEALTH_POTION",
                                               "MANA_POTION",
                                               "CURE_POISON_POTION",
                                               "MUSHROOM",
                                               "HASTE_POTION",
                                               "INVISIBILITY_POTION",
                                               "SHIELD_POTION",
                                               "FIRE_PROTECT_POTION",
                                               "SHOCK_PROTECT_POTION",
                                               "POISON_PROTECT_POTION",
                                               "INVULNERABILITY_POTION",
                                               "INFRAVISION_POTION",
                                               "VAMPIRISM_POTION"};
constexpr std::string_view subclassGroup4[] = {
    "HEAVY",   "LAVA",     "GATE",     "VISIBLE_OBELISK", "INVISIBLE_OBELISK", "TECH",      "LOTD",
    "USEABLE", "CHEST_NW", "CHEST_NE", "CHEST_SE",        "CHEST_SW",          "STONE_DOOR"};
constexpr std::string_view subclassGroup5[] = {"SPELL_BOOK", "FIELD_GUIDE", "ABILITY_BOOK"};
constexpr std::string_view subclassGroup6[] = {"MISSILE_COUNTERSPELL", "MAGIC"};
constexpr std::string_view subclassGroup7[] = {"GENERATOR_NW", "GENERATOR_NE", "GENERATOR_SE", "GENERATOR_SW"};
constexpr std::string_view subclassGroup8[] = {"QUEST_EXIT", "QUEST_WARP_EXIT"};

} // namespace

const std::array<std::string_view, 32> classNames = {"MISSILE",
                                                     "MONSTER",
                                                     "PLAYER",
                                                     "OBSTACLE",
                                                     "FOOD",
                                                     "EXIT",
                                                     "KEY",
                                                     "DOOR",
                                                     "INFO_BOOK",
                                                     "TRIGGER",
                                                     "TRANSPORTER",
                                                     "HOLE",
                                                     "WAND",
                                                     "FIRE",
                                                     "ELEVATOR",
                                                     "ELEVATOR_SHAFT",
                                                     "DANGEROUS",
                                                     "MONSTERGENERATOR",
                                                     "READABLE",
                                                     "LIGHT",
                                                     "SIMPLE",
                                                     "COMPLEX",
                                                     "IMMOBILE",
                                                     "VISIBLE_ENABLE",
                                                     "WEAPON",
                                                     "ARMOR",
                                                     "NOT_STACKABLE",
                                                     "TREASURE",
                                                     "FLAG",
                                                     "CLIENT_PERSIST",
                                                     "CLIENT_PREDICT",
                                                     "PICKUP"};

const std::array<std::string_view, 32> flagNames = {"BELOW",
                                                    "NO_UPDATE",
                                                    "ACTIVE",
                                                    "ALLOW_OVERLAP",
                                                    "SHORT",
                                                    "DESTROYED",
                                                    "NO_COLLIDE",
                                                    "MISSILE_HIT",
                                                    "EQUIPPED",
                                                    "PARTITIONED",
                                                    "NO_COLLIDE_OWNER",
                                                    "OWNER_VISIBLE",
                                                    "EDIT_VISIBLE",
                                                    "NO_PUSH_CHARACTERS",
                                                    "AIRBORNE",
                                                    "DEAD",
                                                    "SHADOW",
                                                    "FALLING",
                                                    "IN_HOLE",
                                                    "RESPAWN",
                                                    "ON_OBJECT",
                                                    "SIGHT_DESTROY",
                                                    "TRANSIENT",
                                                    "BOUNCY",
                                                    "ENABLED",
                                                    "PENDING",
                                                    "TRANSLUCENT",
                                                    "STILL",
                                                    "NO_AUTO_DROP",
                                                    "FLICKER",
                                                    "SELECTED",
                                                    "MARKED"};

const std::array<std::span<const std::string_view>, 9> subclassNames = {
    std::span<const std::string_view>(subclassGroup0), std::span<const std::string_view>(weaponPartNames),
    std::span<const std::string_view>(subclassGroup2), std::span<const std::string_view>(subclassGroup3),
    std::span<const std::string_view>(subclassGroup4), std::span<const std::string_view>(subclassGroup5),
    std::span<const std::string_view>(subclassGroup6), std::span<const std::string_view>(subclassGroup7),
    std::span<const std::string_view>(subclassGroup8)};

std::string_view lineKey(std::string_view line) {
    return trim(line.substr(0, line.find('=')));
}

std::string_view lineValue(std::string_view line) {
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return {};
    return trim(line.substr(eq + 1));
}

std::optional<std::string_view> ThingType::field(std::string_view key) const {
    for (const std::string& line : lines)
        if (equalsIgnoringCase(lineKey(line), key))
            return lineValue(line);
    return std::nullopt;
}

std::optional<std::string_view> ThingType::lastField(std::string_view key) const {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (equalsIgnoringCase(lineKey(*it), key))
            return lineValue(*it);
    return std::nullopt;
}

std::uint32_t classBitsFromText(std::string_view text) {
    std::uint32_t bits = 0;
    forEachPlusPart(text, [&](std::string_view part) {
        for (std::size_t i = 0; i < classNames.size(); ++i)
            if (equalsIgnoringCase(part, classNames[i])) {
                bits |= 1u << i;
                break;
            }
    });
    return bits;
}

std::uint32_t ThingType::parseClassBits() const {
    auto value = field("CLASS");
    return value ? classBitsFromText(*value) : 0;
}

std::uint32_t ThingType::parseSubclassBits() const {
    auto value = field("SUBCLASS");
    if (!value)
        return 0;
    std::uint32_t bits = 0;
    forEachPlusPart(*value, [&](std::string_view part) {
        for (const auto& group : subclassNames)
            for (std::size_t i = 0; i < group.size(); ++i)
                if (equalsIgnoringCase(part, group[i])) {
                    bits |= 1u << i;
                    return;
                }
    });
    return bits;
}

std::uint32_t ThingType::parseFlagBits() const {
    auto value = lastField("FLAGS");
    if (!value)
        return 0;
    std::uint32_t bits = 0;
    std::string_view text = *value;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(" \t+", start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view token = text.substr(start, end - start);
        if (!token.empty())
            for (std::size_t i = 0; i < flagNames.size(); ++i)
                if (token == flagNames[i]) {
                    bits |= 1u << i;
                    break;
                }
        start = end + 1;
    }
    return bits;
}

std::uint32_t ThingType::classBits() const {
    return bitsCached ? classBitsCache : parseClassBits();
}

std::uint32_t ThingType::subclassBits() const {
    return bitsCached ? subclassBitsCache : parseSubclassBits();
}

std::uint32_t ThingType::flagBits() const {
    return bitsCached ? flagBitsCache : parseFlagBits();
}

ThingType readThingType(ByteReader& reader) {
    ThingType type;
    type.name = readShortString(reader);
    for (;;) {
        std::string line = readShortString(reader);
        if (line.empty())
            break;
        std::string_view key = lineKey(line);
        if (key.size() == 4 && equalsIgnoringCase(key, "DRAW")) {
            DrawRecord draw;
            draw.kindName = readShortString(reader);
            std::uint64_t size = readCount(reader);
            auto bytes = reader.take(size);
            chargeRecordMemory(heapBlockBytes(bytes.size()));
            draw.bytes.assign(bytes.begin(), bytes.end());
            type.draw = std::move(draw);
        } else if (key.size() == 8 && equalsIgnoringCase(key, "MENUICON")) {
            type.menuIcon = readImageRef(reader);
        } else if (key.size() == 11 && equalsIgnoringCase(key, "PRETTYIMAGE")) {
            type.prettyImage = readImageRef(reader);
        } else {
            chargeGrowth(type.lines);
            type.lines.push_back(std::move(line));
        }
    }
    return type;
}

} // namespace qor::things

#include "qor/tables/modifier_db.h"

#include "qor/core/ascii_case.h"

#include "qor/core/files.h"
#include "qor/core/format_error.h"
#include "qor/core/rounding.h"
#include "qor/crypto/cipher.h"
#include "qor/tables/text_numbers.h"
#include "qor/tables/word_scanner.h"
#include "qor/things/type_bits.h"

#include <cmath>
#include <limits>

namespace qor::things {

namespace {

bool isTrimmed(char c) {
    return c == '\0' || c == '\t' || c == '\r' || c == ' ';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isTrimmed(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isTrimmed(s.back()))
        s.remove_suffix(1);
    return s;
}

// Words of bit expressions and effects.
bool isWordSeparator(char c) noexcept {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '=';
}

using Words = WordScanner<isWordSeparator, false>;

using qor::equalsIgnoringCase;

// Toward zero, as the processor converts: what has no 32-bit value (NaN,
// out of range) gives the most negative one.
std::int32_t truncatedInteger(float value) {
    if (!(value >= -2147483648.0f && value < 2147483648.0f))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

enum class Section { None, Weapons, Armor, Material, Enchantment, Effectiveness };

struct SectionName {
    std::string_view name;
    Section section;
};
constexpr SectionName kSections[] = {
    {"WEAPON_DEFINITIONS", Section::Weapons},  {"ARMOR_DEFINITIONS", Section::Armor},
    {"MATERIAL", Section::Material},           {"ENCHANTMENT", Section::Enchantment},
    {"EFFECTIVENESS", Section::Effectiveness},
};

class Parser {
public:
    Parser(ModifierDb& db, std::string_view text) : db_(db), text_(text) {}

    void run() {
        std::size_t start = 0;
        while (start <= text_.size()) {
            std::size_t end = text_.find('\n', start);
            if (end == std::string_view::npos)
                end = text_.size();
            ++line_;
            const std::string_view line = trim(text_.substr(start, end - start));
            if (!line.empty())
                readLine(line);
            start = end + 1;
        }
        if (section_ != Section::None || inRecord_ || pending_)
            throw FormatError("modifier.bin ends inside a section", "modifier.bin", std::nullopt).setLine(line_);
    }

private:
    [[noreturn]] void fail(std::string_view problem) const {
        throw FormatError("modifier.bin line " + std::to_string(line_) + ": " + std::string(problem), "modifier.bin",
                          std::nullopt)
            .setLine(line_);
    }

    void readLine(std::string_view line) {
        if (section_ == Section::None) {
            for (const auto& s : kSections) {
                if (line == s.name) {
                    section_ = s.section;
                    sectionName_ = s.name;
                    return;
                }
            }
            fail("unknown section");
        }
        if (!inRecord_) {
            if (line == "END") {
                section_ = Section::None;
            } else {
                openRecord(line);
            }
            return;
        }
        if (!pending_) {
            if (line == "END") {
                inRecord_ = false;
                return;
            }
            statement_.assign(line);
            pending_ = true;
        } else {
            statement_ += ' ';
            statement_ += line;
        }
        if (statement_.back() == ';') {
            pending_ = false;
            applyStatement();
        }
    }

    void openRecord(std::string_view name) {
        inRecord_ = true;
        switch (section_) {
            case Section::Weapons:
                db_.weapons.emplace_back().name = std::string(name);
                break;
            case Section::Armor:
                db_.armors.emplace_back().name = std::string(name);
                break;
            default: {
                Modifier& m = db_.modifiers.emplace_back();
                m.name = std::string(name);
                m.section = std::string(sectionName_);
                m.id = nextId_++;
            }
        }
    }

    void applyStatement() {
        const std::string_view statement = statement_;
        const std::size_t equals = statement.find('=');
        if (equals == std::string_view::npos)
            fail("expected KEY = value, got '" + statement_ + "'");
        const std::string_view key = trim(statement.substr(0, equals));
        std::string_view value = trim(statement.substr(equals + 1));
        if (!value.empty())
            value.remove_suffix(1); // the ';'
        value = trim(value);
        switch (section_) {
            case Section::Weapons:
                applyDefinition(db_.weapons.back(), key, value);
                break;
            case Section::Armor:
                applyDefinition(db_.armors.back(), key, value);
                break;
            default:
                applyModifier(db_.modifiers.back(), key, value);
        }
    }

    void applyDefinition(ItemDef& d, std::string_view key, std::string_view value) {
        if (key.size() == 6 && key.substr(0, 5) == "COLOR" && key[5] >= '1' && key[5] <= '6') {
            d.colours[static_cast<std::size_t>(key[5] - '1')] = colour(value);
            return;
        }
        constexpr std::string_view kSlotKeys[] = {"EFFECTIVENESS", "MATERIAL", "PRIMARYENCHANTMENT",
                                                  "SECONDARYENCHANTMENT"};
        for (std::size_t i = 0; i < std::size(kSlotKeys); ++i) {
            if (key == kSlotKeys[i]) {
                if (value.size() != 6 || value.substr(0, 5) != "COLOR" || value[5] < '1' || value[5] > '6')
                    fail("bad colour slot");
                d.colourSlots[i] = static_cast<std::uint8_t>(value[5] - '0');
                return;
            }
        }
        if (key == "CLASSUSE") {
            d.classes = static_cast<std::uint8_t>((value.find("WARRIOR") != std::string_view::npos ? 1 : 0) |
                                                  (value.find("WIZARD") != std::string_view::npos ? 2 : 0) |
                                                  (value.find("CONJURER") != std::string_view::npos ? 4 : 0));
            d.classesGiven = 1;
        } else if (key == "DESC") {
            d.description = std::string(value);
        } else if (key == "ARMOR_VALUE") {
            d.armorValue = leadingFloat(value);
        } else if (key == "DAMAGE_COEFFICIENT") {
            d.damageCoefficient = leadingFloat(value);
        } else if (key == "RANGE") {
            d.range = leadingFloat(value);
        } else if (key == "DURABILITY") {
            d.durability = truncatedInteger(leadingFloat(value));
        } else if (key == "DAMAGE_MIN") {
            d.damageMin = truncatedInteger(leadingFloat(value));
        } else if (key == "REQUIRED_STRENGTH") {
            d.requiredStrength = truncatedInteger(leadingFloat(value));
        }
    }

    void applyModifier(Modifier& m, std::string_view key, std::string_view value) {
        if (key == "COLOR") {
            m.colour = colour(value);
        } else if (key == "PRIMARYDESC" || key == "DESC") {
            m.primaryDesc = std::string(value);
        } else if (key == "SECONDARYDESC") {
            m.secondaryDesc = std::string(value);
        } else if (key == "IDENTIFYDESC") {
            m.identifyDesc = std::string(value);
        } else if (key.size() > 5 && key.ends_with("EFFECT")) {
            const std::size_t space = value.find(' ');
            const std::string_view function = trim(value.substr(0, space));
            const float amount = space == std::string_view::npos ? 0.0f : leadingFloat(trim(value.substr(space + 1)));
            m.amounts.insert_or_assign(std::string(function), amount);
            const struct {
                std::string_view key;
                EffectSlot Modifier::*slot;
            } slots[] = {
                {"ATTACKEFFECT", &Modifier::attack},
                {"ATTACKPREHITEFFECT", &Modifier::attackPreHit},
                {"ATTACKPREDAMAGEEFFECT", &Modifier::attackPreDamage},
                {"DEFENDEFFECT", &Modifier::defend},
                {"DEFENDCOLLIDEEFFECT", &Modifier::defendCollide},
                {"UPDATEEFFECT", &Modifier::update},
                {"ENGAGEEFFECT", &Modifier::engage},
                {"DISENGAGEEFFECT", &Modifier::disengage},
            };
            for (const auto& s : slots)
                if (key == s.key)
                    m.*s.slot = effect(value);
        } else if (key == "ALLOWED_WEAPONS") {
            m.allowedWeapons = bitExpression(value);
        } else if (key == "ALLOWED_ARMOR") {
            m.allowedArmor = bitExpression(value);
        } else if (key == "ALLOWED_POSITION") {
            m.allowedPosition = positions(value);
        } else if (key == "WORTH") {
            m.worth = leadingInteger32(value);
        }
    }

    // Three numbers from 0 to 255, each after optional spaces and tabs.
    Rgb colour(std::string_view value) const {
        Rgb rgb{};
        std::size_t i = 0;
        for (auto& component : rgb) {
            while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
                ++i;
            const bool negative = i < value.size() && value[i] == '-';
            if (negative)
                ++i;
            if (i >= value.size() || value[i] < '0' || value[i] > '9')
                fail("bad colour");
            std::uint32_t magnitude = 0;
            for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
                magnitude = magnitude * 10 + static_cast<std::uint32_t>(value[i] - '0');
                if (magnitude > 255)
                    fail("bad colour");
            }
            if (negative && magnitude != 0)
                fail("bad colour");
            component = static_cast<std::uint8_t>(magnitude);
        }
        return rgb;
    }

    static std::uint32_t bitExpression(std::string_view value) {
        Words words(value);
        std::uint32_t result = 0;
        bool add = true;
        std::string_view word;
        while (words.next(word)) {
            const ItemBitName* named = nullptr;
            for (const auto& row : itemBitNames) {
                if (row.name == word) {
                    named = &row;
                    break;
                }
            }
            if (!named)
                break;
            result = add ? (result | named->bits) : (result & ~named->bits);
            if (!words.next(word))
                break;
            if (word == "+")
                add = true;
            else if (word == "-")
                add = false;
            else
                break;
        }
        return result;
    }

    static std::uint8_t positions(std::string_view value) {
        if (value.empty() || (value.size() > 3 && value.substr(0, 4) == "NULL"))
            return 0;
        std::uint8_t set = 0;
        std::size_t start = 0;
        for (;;) {
            const std::size_t plus = value.find('+', start);
            const std::string_view piece = value.substr(start, plus == std::string_view::npos ? plus : plus - start);
            if (equalsIgnoringCase(piece, "PRIMARY"))
                set |= 1;
            if (equalsIgnoringCase(piece, "SECONDARY"))
                set |= 2;
            if (plus == std::string_view::npos)
                return set;
            start = plus + 1;
        }
    }

    static EffectSlot effect(std::string_view value) {
        EffectSlot slot;
        Words words(value);
        std::string_view function;
        if (!words.next(function))
            return slot;
        slot.function = std::string(function);
        const EffectFunction* known = nullptr;
        for (std::size_t row = 0; row < effectFunctions.size(); ++row) {
            if (effectFunctions[row].name == function) {
                known = &effectFunctions[row];
                slot.effect = static_cast<std::uint8_t>(row + 2);
                break;
            }
        }
        if (!known) {
            slot.effect = 1;
            return slot;
        }
        std::string_view argument;
        const bool hasArgument = words.next(argument);
        if (known->argument == EffectArgument::Number)
            slot.amount = hasArgument ? static_cast<float>(leadingDouble(argument)) : -1.0f;
        else if (known->argument == EffectArgument::Integer)
            slot.count = hasArgument ? leadingInteger32(argument) : -1;
        return slot;
    }

    ModifierDb& db_;
    std::string_view text_;
    std::size_t line_ = 0;
    Section section_ = Section::None;
    std::string_view sectionName_;
    bool inRecord_ = false;
    bool pending_ = false;
    std::string statement_;
    std::uint8_t nextId_ = 0;
};

template <typename Record>
void indexNames(ModifierDb::Index& index, const std::vector<Record>& records) {
    index.clear();
    index.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        index.emplace(std::string_view(records[i].name), static_cast<std::uint32_t>(i));
}

template <typename Record>
const Record* findName(const ModifierDb::Index& index, std::uint64_t indexed, const std::vector<Record>& records,
                       std::string_view name) noexcept {
    if (indexed == records.size()) {
        const auto it = index.find(name);
        return it == index.end() ? nullptr : &records[it->second];
    }
    for (const Record& r : records)
        if (r.name == name)
            return &r;
    return nullptr;
}

} // namespace

ModifierDb::ModifierDb() {
    idPositions.fill(-1);
}

ModifierDb::ModifierDb(std::string_view text) : ModifierDb() {
    // Numbers must read the same on every thread, whatever its rounding.
    RoundingScope nearest(false);
    Parser(*this, text).run();
    buildIndexes();
}

void ModifierDb::buildIndexes() {
    indexNames(weaponIndex, weapons);
    indexNames(armorIndex, armors);
    indexNames(modifierIndex, modifiers);
    idPositions.fill(-1);
    for (std::size_t i = 0; i < modifiers.size(); ++i)
        if (idPositions[modifiers[i].id] < 0)
            idPositions[modifiers[i].id] = static_cast<std::int32_t>(i);
    modifiersIndexed = modifiers.size();
    armorsIndexed = armors.size();
    weaponsIndexed = weapons.size();
}

const Modifier* ModifierDb::find(std::string_view name) const noexcept {
    return findName(modifierIndex, modifiersIndexed, modifiers, name);
}

const Modifier* ModifierDb::byId(std::uint8_t id) const noexcept {
    if (id == 255)
        return nullptr;
    if (modifiersIndexed == modifiers.size()) {
        const std::int32_t p = idPositions[id];
        return p < 0 ? nullptr : &modifiers[static_cast<std::size_t>(p)];
    }
    for (const Modifier& m : modifiers)
        if (m.id == id)
            return &m;
    return nullptr;
}

const ItemDef* ModifierDb::weapon(std::string_view typeName) const {
    if (const ItemDef* d = findName(weaponIndex, weaponsIndexed, weapons, typeName))
        return d;
    const DerivedType* derived = derivedType(typeName);
    return derived ? findName(weaponIndex, weaponsIndexed, weapons, derived->like) : nullptr;
}

const ItemDef* ModifierDb::armor(std::string_view typeName) const {
    if (const ItemDef* d = findName(armorIndex, armorsIndexed, armors, typeName))
        return d;
    const DerivedType* derived = derivedType(typeName);
    return derived ? findName(armorIndex, armorsIndexed, armors, derived->like) : nullptr;
}

ModifierDb loadModifierDb(const std::filesystem::path& path, const BytePatch& patch, const StockKeys& keys) {
    std::vector<std::uint8_t> bytes = readFile(path, kMaxGameFileBytes);
    gameFileCipher(kModifierKey, keys).decipher(bytes.data(), bytes.size());
    if (patch)
        patch(bytes);
    try {
        return ModifierDb(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (FormatError& e) {
        e.within({FormatContext::Kind::file, path.string(), {}, {}});
        throw;
    }
}

} // namespace qor::things

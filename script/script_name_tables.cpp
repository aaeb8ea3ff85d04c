#include "script/script_name_tables.h"

#include "qor/net/message_table.h"
#include "qor/things/thing_type.h"

#include <array>
#include <cstring>
#include <string>
#include <unordered_map>

namespace qor::script {

namespace {

constexpr std::uint8_t kFirstFx = 126;
constexpr std::uint8_t kLastFx = 154;
constexpr std::string_view kFxPrefix = "MSG_FX_";

// Indexed by code - 129.
constexpr std::array<std::uint8_t, 26> kEffectKinds = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 129-139 sparks, explosions, teleport, smoke, poof
    2,                               // 140 lightning
    0, 0,                            // 141, 142 energy bolt, chain lightning bolt
    2, 2, 2,                         // 143-145 drain mana, charm, greater heal
    0,                               // 146 magic
    3,                               // 147 spark explosion
    2, 2,                            // 148, 149 death ray, sentry ray
    1,                               // 150 ricochet
    4,                               // 151 jiggle
    0, 0,                            // 152, 153 green bolt, green explosion
    1,                               // 154 white flash
};

std::uint64_t fnv1aLowered(std::string_view text) noexcept {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (char c : text) {
        unsigned char b = static_cast<unsigned char>(c);
        if (b >= 'A' && b <= 'Z')
            b = static_cast<unsigned char>(b - 'A' + 'a');
        h ^= b;
        h *= 0x100000001b3ull;
    }
    return h;
}

bool equalsCaseless(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

struct LoweredHash {
    std::size_t operator()(std::string_view s) const noexcept { return static_cast<std::size_t>(fnv1aLowered(s)); }
};
struct LoweredEqual {
    bool operator()(std::string_view a, std::string_view b) const noexcept { return equalsCaseless(a, b); }
};

constexpr std::array<DialogType, 4> kDialogTypes = {{
    {"NORMAL", 0, "Replay and Done buttons"},
    {"YESNO", 1, "Yes and No buttons; GetAnswer gives the answer"},
    {"NEXT", 2, "Replay and Next buttons"},
    {"YESNONEXT", 3, "Yes, No and Next buttons; GetAnswer gives 0"},
}};

} // namespace

EffectKind effectKindOf(std::uint8_t code) noexcept {
    if (code < 129 || code > 154)
        return EffectKind::none;
    return static_cast<EffectKind>(kEffectKinds[code - 129u]);
}

std::span<const FxEffect> fxEffects() {
    static const std::vector<FxEffect> effects = [] {
        std::vector<FxEffect> list;
        for (unsigned code = kFirstFx; code <= kLastFx; ++code) {
            std::string_view name = qor::net::messageInfo(static_cast<std::uint8_t>(code)).name;
            if (!name.starts_with(kFxPrefix))
                continue;
            list.push_back({name.substr(kFxPrefix.size()), static_cast<std::uint8_t>(code),
                            effectKindOf(static_cast<std::uint8_t>(code))});
        }
        return list;
    }();
    return effects;
}

std::uint8_t effectCodeByName(std::string_view name) {
    static const std::unordered_map<std::string_view, std::uint8_t, LoweredHash, LoweredEqual> index = [] {
        std::unordered_map<std::string_view, std::uint8_t, LoweredHash, LoweredEqual> map;
        for (const FxEffect& e : fxEffects())
            map.emplace(e.name, e.code);
        return map;
    }();
    auto it = index.find(name);
    return it == index.end() ? 0 : it->second;
}

const std::vector<SubclassTable>& subclassTables() {
    static const std::vector<SubclassTable> tables = [] {
        static constexpr std::array<std::string_view, 9> kKinds = {"armour", "weapon",  "monster",   "food", "other",
                                                                   "book",   "missile", "generator", "exit"};
        std::vector<SubclassTable> list;
        for (std::size_t i = 0; i < kKinds.size(); ++i)
            list.push_back({kKinds[i], std::vector<std::string_view>(qor::things::subclassNames[i].begin(),
                                                                     qor::things::subclassNames[i].end())});
        return list;
    }();
    return tables;
}

std::span<const DialogType> dialogTypes() noexcept {
    return kDialogTypes;
}

std::uint8_t dialogTypeByName(std::string_view name) noexcept {
    name = name.substr(0, name.find('\0'));
    for (const DialogType& t : kDialogTypes)
        if (t.name == name)
            return t.value;
    return 0;
}

} // namespace qor::script

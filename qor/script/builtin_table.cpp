#include "qor/script/builtin_table.h"

#include <algorithm>

namespace qor::script {
namespace {

constexpr Type V = Type::Void;
constexpr Type I = Type::Int;
constexpr Type F = Type::Float;
constexpr Type S = Type::String;
constexpr Type O = Type::Object;
constexpr Type Fn = Type::Function;

} // namespace

// Row order is the builtin numbering of compiled scripts: never reorder.
constexpr std::array<Builtin, kBuiltinCount> builtinTable = {{
    /*   0 */ {"Wall", O, {I, I}},
    /*   1 */ {"WallOpen", V, {O}},
    /*   2 */ {"WallGroupOpen", V, {O}},
    /*   3 */ {"WallClose", V, {O}},
    /*   4 */ {"WallGroupClose", V, {O}},
    /*   5 */ {"WallToggle", V, {O}},
    /*   6 */ {"WallGroupToggle", V, {O}},
    /*   7 */ {"WallBreak", V, {O}},
    /*   8 */ {"WallGroupBreak", V, {O}},
    /*   9 */ {"SecondTimer", I, {I, Fn}},
    /*  10 */ {"FrameTimer", I, {I, Fn}},
    /*  11 */ {"Move", V, {I, O}},
    /*  12 */ {"GroupMove", V, {O, O}},
    /*  13 */ {"LookAtDirection", V, {I, I}},
    /*  14 */ {"GroupLookAtDirection", V, {O, I}},
    /*  15 */ {"ObjectOn", V, {I}},
    /*  16 */ {"ObjectGroupOn", V, {O}},
    /*  17 */ {"WaypointOn", V, {O}},
    /*  18 */ {"WaypointGroupOn", V, {O}},
    /*  19 */ {"ObjectOff", V, {I}},
    /*  20 */ {"ObjectGroupOff", V, {O}},
    /*  21 */ {"WaypointOff", V, {O}},
    /*  22 */ {"WaypointGroupOff", V, {O}},
    /*  23 */ {"ObjectToggle", V, {I}},
    /*  24 */ {"ObjectGroupToggle", V, {O}},
    /*  25 */ {"WaypointToggle", V, {O}},
    /*  26 */ {"WaypointGroupToggle", V, {O}},
    /*  27 */ {"Delete", V, {I}},
    /*  28 */ {"GroupDelete", V, {O}},
    /*  29 */ {"Wander", V, {I}},
    /*  30 */ {"GroupWander", V, {O}},
    /*  31 */ {"Unused1f", V, {I}},
    /*  32 */ {"Unused20", V, {I}},
    /*  33 */ {"GoBackHome", V, {I}},
    /*  34 */ {"AudioEvent", V, {S, O}},
    /*  35 */ {"Print", V, {S}},
    /*  36 */ {"PrintToAll", V, {S}},
    /*  37 */ {"Chat", V, {I, S}},
    /*  38 */ {"StopScript", V, {}},
    /*  39 */ {"UnlockDoor", V, {I}},
    /*  40 */ {"LockDoor", V, {I}},
    /*  41 */ {"IsObjectOn", I, {I}},
    /*  42 */ {"IsWaypointOn", I, {O}},
    /*  43 */ {"IsLocked", I, {I}},
    /*  44 */ {"RandomFloat", F, {F, F}},
    /*  45 */ {"Random", I, {I, I}},
    /*  46 */ {"SecondTimerWithArg", I, {I, I, Fn}},
    /*  47 */ {"FrameTimerWithArg", I, {I, I, Fn}},
    /*  48 */ {"IntToString", S, {I}},
    /*  49 */ {"FloatToString", S, {F}},
    /*  50 */ {"CreateObject", I, {S, O}},
    /*  51 */ {"Damage", V, {I, I, I, I}},
    /*  52 */ {"GroupDamage", V, {O, I, I, I}},
    /*  53 */ {"CreateMover", I, {I, O, F}},
    /*  54 */ {"GroupCreateMover", V, {O, O, F}},
    /*  55 */ {"AwardSpell", I, {I, S}},
    /*  56 */ {"GroupAwardSpell", V, {O, S}},
    /*  57 */ {"Enchant", V, {I, S, F}},
    /*  58 */ {"GroupEnchant", V, {O, S, F}},
    /*  59 */ {"GetHost", I, {}},
    /*  60 */ {"Object", I, {S}},
    /*  61 */ {"GetObjectX", F, {I}},
    /*  62 */ {"GetWaypointX", F, {O}},
    /*  63 */ {"GetObjectY", F, {I}},
    /*  64 */ {"GetWaypointY", F, {O}},
    /*  65 */ {"GetObjectZ", F, {I}},
    /*  66 */ {"GetDirection", I, {I}},
    /*  67 */ {"MoveObject", V, {I, F, F}},
    /*  68 */ {"MoveWaypoint", V, {O, F, F}},
    /*  69 */ {"Raise", V, {I, F}},
    /*  70 */ {"LookWithAngle", V, {I, I}},
    /*  71 */ {"PushObjectTo", V, {I, F, F}},
    /*  72 */ {"PushObject", V, {I, F, F, F}},
    /*  73 */ {"GetLastItem", I, {I}},
    /*  74 */ {"GetPreviousItem", I, {I}},
    /*  75 */ {"HasItem", I, {I, I}},
    /*  76 */ {"GetHolder", I, {I}},
    /*  77 */ {"Pickup", I, {I, I}},
    /*  78 */ {"Drop", I, {I, I}},
    /*  79 */ {"HasClass", I, {I, S}},
    /*  80 */ {"Unused50", V, {}},
    /*  81 */ {"HasEnchant", I, {I, S}},
    /*  82 */ {"EnchantOff", V, {I, S}},
    /*  83 */ {"CurrentHealth", I, {I}},
    /*  84 */ {"MaxHealth", I, {I}},
    /*  85 */ {"RestoreHealth", V, {I, I}},
    /*  86 */ {"Distance", F, {F, F, F, F}},
    /*  87 */ {"IsVisibleTo", I, {I, I}},
    /*  88 */ {"Unused58", V, {I, I}},
    /*  89 */ {"Unused59", V, {I, I}},
    /*  90 */ {"Unused5a", V, {I, I}},
    /*  91 */ {"Unused5b", V, {I, I}},
    /*  92 */ {"Unused5c", V, {I, I}},
    /*  93 */ {"Unused5d", V, {I, I}},
    /*  94 */ {"Unused5e", I, {S}},
    /*  95 */ {"GetCharacterData", I, {I}},
    /*  96 */ {"LookAtObject", V, {I, I}},
    /*  97 */ {"Walk", V, {I, F, F}},
    /*  98 */ {"GroupWalk", V, {O, F, F}},
    /*  99 */ {"CancelTimer", I, {I}},
    /* 100 */ {"Effect", V, {S, F, F, F, F}},
    /* 101 */ {"SetOwner", V, {I, I}},
    /* 102 */ {"GroupSetOwner", V, {I, O}},
    /* 103 */ {"SetOwners", V, {O, I}},
    /* 104 */ {"GroupSetOwners", V, {O, O}},
    /* 105 */ {"IsOwnedBy", I, {I, I}},
    /* 106 */ {"GroupIsOwnedBy", I, {I, O}},
    /* 107 */ {"IsOwnedByAny", I, {O, I}},
    /* 108 */ {"GroupIsOwnedByAny", I, {O, O}},
    /* 109 */ {"ClearOwner", V, {I}},
    /* 110 */ {"Waypoint", O, {S}},
    /* 111 */ {"WaypointGroup", O, {S}},
    /* 112 */ {"ObjectGroup", O, {S}},
    /* 113 */ {"WallGroup", O, {S}},
    /* 114 */ {"ChatTimerSeconds", V, {I, S, I}},
    /* 115 */ {"ChatTimer", V, {I, S, I}},
    /* 116 */ {"Unused74", V, {I, I}},
    /* 117 */ {"DestroyChat", V, {I}},
    /* 118 */ {"DestroyEveryChat", V, {}},
    /* 119 */ {"SetQuestStatus", V, {I, S}},
    /* 120 */ {"SetQuestStatusFloat", V, {F, S}},
    /* 121 */ {"GetQuestStatus", I, {S}},
    /* 122 */ {"GetQuestStatusFloat", F, {S}},
    /* 123 */ {"ResetQuestStatus", V, {S}},
    /* 124 */ {"IsTrigger", I, {I}},
    /* 125 */ {"IsCaller", I, {I}},
    /* 126 */ {"SetDialog", V, {I, S, Fn, Fn}},
    /* 127 */ {"CancelDialog", V, {I}},
    /* 128 */ {"StoryPic", V, {I, S}},
    /* 129 */ {"TellStory", V, {S, S}},
    /* 130 */ {"StartDialog", V, {I, I}},
    /* 131 */ {"CastSpellObjectObject", V, {S, I, I}},
    /* 132 */ {"CastSpellObjectLocation", V, {S, I, F, F}},
    /* 133 */ {"CastSpellLocationObject", V, {S, F, F, I}},
    /* 134 */ {"CastSpellLocationLocation", V, {S, F, F, F, F}},
    /* 135 */ {"UnBlind", V, {}},
    /* 136 */ {"Blind", V, {}},
    /* 137 */ {"WideScreen", V, {I}},
    /* 138 */ {"GetElevatorStatus", I, {I}},
    /* 139 */ {"CreatureGuard", V, {I, F, F, F, F, F}},
    /* 140 */ {"CreatureGroupGuard", V, {O, F, F, F, F, F}},
    /* 141 */ {"CreatureHunt", V, {I}},
    /* 142 */ {"CreatureGroupHunt", V, {O}},
    /* 143 */ {"CreatureIdle", V, {I}},
    /* 144 */ {"CreatureGroupIdle", V, {O}},
    /* 145 */ {"CreatureFollow", V, {I, I}},
    /* 146 */ {"CreatureGroupFollow", V, {O, I}},
    /* 147 */ {"AggressionLevel", V, {I, F}},
    /* 148 */ {"GroupAggressionLevel", V, {O, F}},
    /* 149 */ {"HitLocation", V, {I, F, F}},
    /* 150 */ {"GroupHitLocation", V, {O, F, F}},
    /* 151 */ {"HitFarLocation", V, {I, F, F}},
    /* 152 */ {"GroupHitFarLocation", V, {O, F, F}},
    /* 153 */ {"SetRoamFlag", V, {I, I}},
    /* 154 */ {"GroupSetRoamFlag", V, {O, I}},
    /* 155 */ {"Attack", V, {I, I}},
    /* 156 */ {"GroupAttack", V, {O, I}},
    /* 157 */ {"JournalEntry", V, {I, S, I}},
    /* 158 */ {"JournalDelete", V, {I, S}},
    /* 159 */ {"JournalEdit", V, {I, S, I}},
    /* 160 */ {"RetreatLevel", V, {I, F}},
    /* 161 */ {"GroupRetreatLevel", V, {O, F}},
    /* 162 */ {"ResumeLevel", V, {I, F}},
    /* 163 */ {"GroupResumeLevel", V, {O, F}},
    /* 164 */ {"RunAway", V, {I, I, I}},
    /* 165 */ {"GroupRunAway", V, {O, I, I}},
    /* 166 */ {"PauseObject", V, {I, I}},
    /* 167 */ {"GroupPauseObject", V, {O, I}},
    /* 168 */ {"IsAttackedBy", I, {I, I}},
    /* 169 */ {"GetGold", I, {I}},
    /* 170 */ {"ChangeGold", V, {I, I}},
    /* 171 */ {"GetAnswer", I, {I}},
    /* 172 */ {"GiveXp", V, {I, F}},
    /* 173 */ {"HasSubclass", I, {I, S}},
    /* 174 */ {"AutoSave", V, {}},
    /* 175 */ {"Music", V, {I, I}},
    /* 176 */ {"StartupScreen", V, {I}},
    /* 177 */ {"IsTalking", I, {}},
    /* 178 */ {"GetTrigger", I, {}},
    /* 179 */ {"GetCaller", I, {}},
    /* 180 */ {"MakeFriendly", V, {I}},
    /* 181 */ {"MakeEnemy", V, {I}},
    /* 182 */ {"BecomePet", V, {I}},
    /* 183 */ {"BecomeEnemy", V, {I}},
    /* 184 */ {"IsFriendly", I, {I}},
    /* 185 */ {"IsPet", I, {I}},
    /* 186 */ {"SetHalberd", V, {I}},
    /* 187 */ {"DeathScreen", V, {I}},
    /* 188 */ {"Frozen", V, {I, I}},
    /* 189 */ {"NoWallSound", V, {I}},
    /* 190 */ {"SetCallback", V, {I, I, Fn}},
    /* 191 */ {"DeleteObjectTimer", V, {I, I}},
    /* 192 */ {"TrapSpells", V, {I, S, S, S}},
    /* 193 */ {"IsTrading", I, {}},
    /* 194 */ {"ClearMessages", V, {I}},
    /* 195 */ {"SetShopkeeperText", V, {I, S}},
    /* 196 */ {"ImmediateUnBlind", V, {}},
    /* 197 */ {"IsSummoned", I, {I}},
    /* 198 */ {"ZombieStayDown", V, {I}},
    /* 199 */ {"ZombieGroupStayDown", V, {O}},
    /* 200 */ {"RaiseZombie", V, {I}},
    /* 201 */ {"RaiseZombieGroup", V, {O}},
    /* 202 */ {"MusicPushEvent", V, {}},
    /* 203 */ {"MusicPopEvent", V, {}},
    /* 204 */ {"MusicEvent", V, {}},
    /* 205 */ {"IsGameBall", I, {I}},
    /* 206 */ {"IsCrown", I, {I}},
    /* 207 */ {"EndGame", V, {I}},
    /* 208 */ {"ImmediateBlind", V, {}},
    /* 209 */ {"ChangeScore", V, {I, I}},
    /* 210 */ {"GetScore", I, {I}},
}};

namespace {

struct Placeholder {
    unsigned number;
    std::string_view name;
};

// Older names of three builtins that scripts may still use.
constexpr Placeholder kPlaceholders[] = {
    {184, "Unknownb8"},
    {185, "Unknownb9"},
    {196, "Unknownc4"},
};

constexpr std::array<StackEffect, kBuiltinCount> kStackEffects = [] {
    std::array<StackEffect, kBuiltinCount> effects{};
    for (std::size_t i = 0; i < kBuiltinCount; ++i) {
        effects[i].arguments = static_cast<std::uint8_t>(builtinTable[i].arguments.size());
        effects[i].results = builtinTable[i].result == Type::Void ? 0 : 1;
    }
    return effects;
}();

struct NameEntry {
    std::string_view name;
    unsigned number;
};

constexpr std::size_t kNameCount = kBuiltinCount + std::size(kPlaceholders);

// Every name ordered byte-wise (a prefix before the longer name), built by the
// compiler: lookups need neither start-up code nor a lock.
constexpr std::array<NameEntry, kNameCount> kNameIndex = [] {
    std::array<NameEntry, kNameCount> entries{};
    std::size_t n = 0;
    for (unsigned i = 0; i < kBuiltinCount; ++i)
        entries[n++] = {builtinTable[i].name, i};
    for (const Placeholder& p : kPlaceholders)
        entries[n++] = {p.name, p.number};
    std::sort(entries.begin(), entries.end(), [](const NameEntry& a, const NameEntry& b) { return a.name < b.name; });
    return entries;
}();

static_assert(
    [] {
        for (std::size_t i = 1; i < kNameIndex.size(); ++i)
            if (kNameIndex[i - 1].name == kNameIndex[i].name)
                return false;
        return true;
    }(),
    "two builtins share a name");

} // namespace

const Builtin& builtinAt(unsigned n) {
    return builtinTable.at(n);
}

std::optional<unsigned> builtinIndex(std::string_view name) noexcept {
    const auto it = std::lower_bound(kNameIndex.begin(), kNameIndex.end(), name,
                                     [](const NameEntry& e, std::string_view key) { return e.name < key; });
    if (it == kNameIndex.end() || it->name != name)
        return std::nullopt;
    return it->number;
}

std::optional<std::string_view> placeholderBuiltinName(unsigned n) noexcept {
    for (const Placeholder& p : kPlaceholders)
        if (p.number == n)
            return p.name;
    return std::nullopt;
}

bool isPlaceholderNamed(std::string_view name) noexcept {
    for (const Placeholder& p : kPlaceholders)
        if (builtinTable[p.number].name == name)
            return true;
    return false;
}

StackEffect builtinStackEffect(unsigned n) noexcept {
    return n < kBuiltinCount ? kStackEffects[n] : StackEffect{};
}

std::string builtinDeclarations() {
    std::string out;
    for (const Builtin& b : builtinTable) {
        out += typeName(b.result);
        out += ' ';
        out += b.name;
        out += '(';
        for (std::size_t i = 0; i < b.arguments.size(); ++i) {
            if (i)
                out += ", ";
            out += typeName(b.arguments[i]);
        }
        out += ");\n";
    }
    return out;
}

} // namespace qor::script

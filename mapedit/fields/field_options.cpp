#include "mapedit/fields/field_options.h"

#include "qor/map/ai_action_table.h"
#include "qor/map/xfer_enchantments.h"
#include "qor/things/thing_type.h"

#include <array>

namespace qor::mapedit {

const std::vector<TeamRow>& teamTable() {
    static const std::vector<TeamRow> table = {
        {0, "None"},       {1, "1 (red)"},    {2, "2 (blue)"},  {3, "3 (green)"}, {4, "4 (cyan)"},
        {5, "5 (yellow)"}, {6, "6 (violet)"}, {7, "7 (black)"}, {8, "8 (white)"}, {9, "9 (orange)"},
    };
    return table;
}

const std::vector<OptionRow>& objectStatusTable() {
    static const std::vector<OptionRow> table = {
        {0x2, "Shut", "A chest's, breakable's or trap door's state: shut."},
        {0x4, "Opening", "... opening."},
        {0x8, "Open", "... open."},
        {0x10, "Has a dialog", "An NPC with a dialog."},
        {0x40, "Bit 0x40", "Saved; its meaning isn't known."},
    };
    return table;
}

// The authoring bits first (they add up to the mask the game's save keeps),
// then the rest in bit order.
const std::vector<OptionRow>& objectFlagTable() {
    static const std::vector<OptionRow> table = {
        {0x2, "NO_UPDATE", "Never updated (frozen)."},
        {0x20, "DESTROYED", "Already destroyed: the load doesn't place it."},
        {0x40, "NO_COLLIDE", "Nothing collides with it."},
        {0x100, "EQUIPPED", "Worn or wielded by whoever carries it."},
        {0x8000, "DEAD", "A dead creature (a body)."},
        {0x400000, "TRANSIENT", "Decays after its decay frames."},
        {0x1000000, "ENABLED", "On (doors, lights, generators, triggers...; scripts turn it on and off)."},
        {0x10000000, "NO_AUTO_DROP", "Not dropped when its carrier dies."},
        {0x1, "BELOW", ""},
        {0x4, "ACTIVE", "In the world: the load doesn't place an object stored with it."},
        {0x8, "ALLOW_OVERLAP", ""},
        {0x10, "SHORT", ""},
        {0x80, "MISSILE_HIT", ""},
        {0x200, "PARTITIONED", ""},
        {0x400, "NO_COLLIDE_OWNER", ""},
        {0x800, "OWNER_VISIBLE", ""},
        {0x1000, "EDIT_VISIBLE", ""},
        {0x2000, "NO_PUSH_CHARACTERS", ""},
        {0x4000, "AIRBORNE", ""},
        {0x10000, "SHADOW", ""},
        {0x20000, "FALLING", ""},
        {0x40000, "IN_HOLE", ""},
        {0x80000, "RESPAWN", ""},
        {0x100000, "ON_OBJECT", ""},
        {0x200000, "SIGHT_DESTROY", ""},
        {0x800000, "BOUNCY", ""},
        {0x2000000, "PENDING", ""},
        {0x4000000, "TRANSLUCENT", ""},
        {0x8000000, "STILL", ""},
        {0x20000000, "FLICKER", ""},
        {0x40000000, "SELECTED", ""},
        {0x80000000u, "MARKED", ""},
    };
    return table;
}

const std::vector<OptionRow>& objectClassTable() {
    static const std::vector<OptionRow> table = [] {
        std::vector<OptionRow> rows;
        for (std::size_t bit = 0; bit < things::classNames.size(); ++bit) {
            OptionRow row{std::uint32_t{1} << bit, std::string(things::classNames[bit]), ""};
            if (bit == 1)
                row.help = "Creatures and NPCs.";
            else if (bit == 3)
                row.help = "Pushable obstacles.";
            else if (bit == 31)
                row.help = "Anything that can be picked up.";
            rows.push_back(std::move(row));
        }
        return rows;
    }();
    return table;
}

const std::vector<OptionRow>& spellUseTable() {
    static const std::vector<OptionRow> table = {
        {0x8000000, "Counter", "Cast against an incoming spell."},
        {0x10000000, "On self", "A buff on itself."},
        {0x20000000, "Attack", ""},
        {0x40000000, "Hold ground", "Summons and defences while it holds."},
        {0x80000000u, "Escape", ""},
    };
    return table;
}

std::uint16_t newestRecordVersion(std::string_view kindName) {
    struct Row {
        std::string_view kind;
        std::uint16_t version;
    };
    static constexpr std::array<Row, 12> rows = {{
        {"TriggerXfer", 61},
        {"ElevatorXfer", 61},
        {"SentryXfer", 61},
        {"AbilityRewardXfer", 61},
        {"WeaponXfer", 64},
        {"ArmorXfer", 62},
        {"ObeliskXfer", 61},
        {"ToxicCloudXfer", 61},
        {"RewardMarkerXfer", 63},
        {"MonsterXfer", 64},
        {"NPCXfer", 62},
        {"MonsterGeneratorXfer", 63},
    }};
    for (const Row& row : rows)
        if (row.kind == kindName)
            return row.version;
    return 60;
}

std::vector<NamedValue> optionsFromTable(const std::vector<OptionRow>& table) {
    std::vector<NamedValue> out;
    out.reserve(table.size());
    for (const OptionRow& row : table)
        out.push_back({static_cast<std::int64_t>(row.value), row.name, row.help});
    return out;
}

std::vector<NamedValue> optionsFromNames(const char* const* names, std::size_t n) {
    std::vector<NamedValue> out;
    out.reserve(n);
    for (std::size_t k = 0; k < n; ++k)
        out.push_back({static_cast<std::int64_t>(k), names[k], ""});
    return out;
}

std::vector<NamedValue> teamOptions() {
    std::vector<NamedValue> out;
    for (const TeamRow& row : teamTable())
        out.push_back({static_cast<std::int64_t>(row.value), row.name, ""});
    return out;
}

std::vector<std::string> actionNames() {
    // Action 38 is the invalid action; the dependencies follow it.
    constexpr std::size_t offered = 38;
    std::vector<std::string> out;
    for (std::size_t code = 0; code < offered; ++code)
        if (!map::xfer::aiActionTable[code].name.empty())
            out.emplace_back(map::xfer::aiActionTable[code].name);
    return out;
}

std::vector<std::string> enchantmentNames() {
    std::vector<std::string> out;
    for (std::string_view name : map::xfer::enchantmentNames)
        if (!name.empty())
            out.emplace_back(name);
    return out;
}

} // namespace qor::mapedit

#include "qorsdl/src/spells/missile_tracker.h"

#include "client/world.h"
#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace qorsdl {
namespace {

struct MissileRow {
    std::string_view type;
    std::int32_t spell;
    bool atCaster; // the missile starts at the caster, not at the cursor
};
constexpr std::array<MissileRow, 7> kMissiles{{
    {"SmallFist", 29, false},
    {"MediumFist", 29, false},
    {"LargeFist", 29, false},
    {"DeathBall", 31, true},
    {"Meteor", 52, false},
    {"MagicMissile", 50, true},
    {"Pixie", 58, true},
}};
constexpr std::uint8_t kNotMissile = 255;

float squared(float dx, float dy) {
    return dx * dx + dy * dy;
}

} // namespace

void MissileTracker::addCast(const Cast& cast) {
    if (casts_.size() >= kMaxCasts)
        casts_.erase(casts_.begin());
    casts_.push_back(cast);
}

void MissileTracker::track(std::uint16_t object, std::int32_t spell) {
    mine_[object] = Mine{spell, 0};
}

void MissileTracker::clear() {
    casts_.clear();
    mine_.clear();
    seenLast_.reset();
    seenNow_.reset();
}

void MissileTracker::rebuildTypes(const qor::things::ThingDb* things) {
    tableFrom_ = things;
    tableTypes_ = things ? things->types.size() : 0;
    tableBuilt_ = true;
    typeTable_.assign(tableTypes_ + 1, kNotMissile);
    if (!things)
        return;
    for (std::size_t i = 0; i < things->types.size(); ++i)
        for (std::size_t row = 0; row < kMissiles.size(); ++row)
            if (things->types[i].name == kMissiles[row].type) {
                typeTable_[i + 1] = static_cast<std::uint8_t>(row);
                break;
            }
}

void MissileTracker::update(const qor::client::World& world, std::uint16_t playerId, std::uint32_t now) {
    std::erase_if(casts_, [now](const Cast& c) {
        const std::uint32_t lifetime = c.spell == 31 ? 90 : 60;
        return static_cast<std::uint64_t>(c.tick) + lifetime < now;
    });
    std::erase_if(mine_, [&world](const auto& entry) {
        const auto object = world.drawables.find(entry.first);
        return object == world.drawables.end() || (entry.second.type != 0 && object->second.type != entry.second.type);
    });
    if (!tableBuilt_ || world.things != tableFrom_ || (world.things && world.things->types.size() != tableTypes_))
        rebuildTypes(world.things);

    const auto player = world.drawables.find(playerId);
    const bool playerFound = player != world.drawables.end();
    seenNow_.reset();
    for (const auto& [id, object] : world.drawables) {
        seenNow_.set(id);
        if (seenLast_.test(id) || mine_.contains(id) || object.type >= typeTable_.size() ||
            typeTable_[object.type] == kNotMissile)
            continue;
        const MissileRow& row = kMissiles[typeTable_[object.type]];
        const auto x = static_cast<float>(object.x), y = static_cast<float>(object.y);
        for (auto cast = casts_.rbegin(); cast != casts_.rend(); ++cast) {
            if (cast->spell != row.spell)
                continue;
            bool matches;
            if (row.atCaster) {
                matches = squared(x - cast->playerX, y - cast->playerY) < 22500.0f ||
                          (playerFound && squared(x - static_cast<float>(player->second.x),
                                                  y - static_cast<float>(player->second.y)) < 22500.0f);
            } else {
                matches = squared(x - cast->cursorX, y - cast->cursorY) < 40000.0f;
            }
            if (matches) {
                mine_[id] = Mine{row.spell, object.type};
                break;
            }
        }
    }
    std::swap(seenLast_, seenNow_);
}

int missileSpellLevel(const qor::client::World& world, std::int32_t spell, std::uint32_t gameFlags, bool modeSwitch) {
    if ((gameFlags & 0x570u) != 0 && !modeSwitch)
        return 3;
    if (spell < 0 || spell > 255)
        return 3;
    const auto known = world.spellLevels.find(static_cast<std::uint8_t>(spell));
    if (known == world.spellLevels.end() || known->second == 0)
        return 3;
    return std::min<int>(known->second, 5);
}

std::set<std::int32_t> spentMissileSpells(const MissileTracker& tracker, const qor::client::World& world,
                                          const qor::things::GameData* gameData, std::uint32_t gameFlags,
                                          bool modeSwitch) {
    std::map<std::int32_t, int> count;
    for (const auto& [id, mine] : tracker.mine())
        ++count[mine.spell];
    std::set<std::int32_t> spent;
    for (const std::int32_t spell : {29, 31, 52})
        if (count[spell] > 0)
            spent.insert(spell);
    const auto limited = [&](std::int32_t spell, std::string_view key) {
        const int n = count[spell];
        if (n <= 0)
            return;
        const auto level = static_cast<std::size_t>(missileSpellLevel(world, spell, gameFlags, modeSwitch) - 1);
        if (static_cast<float>(n) >= qor::things::gameNumber(gameData, key, gameFlags, level))
            spent.insert(spell);
    };
    limited(50, "MagicMissileCount");
    limited(58, "PixieCount");
    return spent;
}

} // namespace qorsdl

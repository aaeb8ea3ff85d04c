#include "server/spells/magic_walls.h"
#include "server/spells/spell_rules.h"

#include "server/motion/wall_joins.h"
#include "server/spells/lasting_spells.h"
#include "server/spells/spell_requests.h"
#include "server/world/directions.h"
#include "server/world/fight.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include "qor/core/float_to_int.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

namespace qor::server {

using namespace object_flag;

namespace {

constexpr std::string_view magicMaterial = "MagicWallSystemUseOnly";
constexpr std::uint8_t opChangeOrAddWallMagic = 0x3D;
constexpr std::uint8_t opRemoveWallMagic = 0x3E;
// The wall test of the cast: doors block, windows near the caster do not.
constexpr std::uint32_t castRayMode = 9;
// Cells laid on each side of the centre, by level 0 to 5.
constexpr std::array<int, 6> armLengths{7, 3, 4, 5, 6, 7};

bool inWallGrid(std::int64_t x, std::int64_t y) {
    return x >= 0 && y >= 0 && x < wallGridSize && y < wallGridSize;
}

// A fresh record at the cell; a record left there (a broken wall) is replaced.
WallCell& freshWallCell(World& w, std::int32_t x, std::int32_t y) {
    WallCell& cell = *w.makeWallCell(x, y).first;
    const std::int32_t serial = cell.serial;
    cell = WallCell{};
    cell.serial = serial;
    return cell;
}

// Erases a cell's record (its index entry and presence bit go with it).
void eraseWallCell(World& w, std::int32_t x, std::int32_t y) {
    if (w.wallRecords.erase(x, y) && w.wallRecordCount > 0)
        --w.wallRecordCount;
}

// zig: + 1 at the centre's coordinate, else - 1; zag the reverse.
std::int32_t zig(std::int32_t v, std::int32_t centre) {
    return v == centre ? v + 1 : v - 1;
}
std::int32_t zag(std::int32_t v, std::int32_t centre) {
    return v == centre ? v - 1 : v + 1;
}

} // namespace

std::uint8_t wallSpellKind(int i) noexcept {
    static constexpr std::array<std::uint8_t, 9> kinds{0, 7, 1, 8, 0, 10, 1, 9, 0};
    return i >= 0 && i < 9 ? kinds[static_cast<std::size_t>(i)] : 0;
}

std::uint8_t wallSpellCellKind(int i, std::int32_t cx, std::int32_t cy, std::int32_t x, std::int32_t y) noexcept {
    if ((i == 1 || i == 7) && y != cy)
        return i == 1 ? 9 : 7;
    if ((i == 3 || i == 5) && x != cx)
        return i == 3 ? 10 : 8;
    return wallSpellKind(i);
}

std::int32_t wallSpellStepX(int i, bool sideB, std::int32_t cx, std::int32_t x) noexcept {
    switch (i) {
        case 0:
        case 1:
        case 2:
            return sideB ? x - 1 : x + 1;
        case 3:
            return zig(x, cx);
        case 5:
            return zag(x, cx);
        case 6:
        case 7:
        case 8:
            return sideB ? x + 1 : x - 1;
        default:
            return x;
    }
}

std::int32_t wallSpellStepY(int i, bool sideB, std::int32_t cy, std::int32_t y) noexcept {
    switch (i) {
        case 0:
        case 3:
        case 6:
            return sideB ? y + 1 : y - 1;
        case 1:
            return zag(y, cy);
        case 7:
            return zig(y, cy);
        case 2:
        case 5:
        case 8:
            return sideB ? y - 1 : y + 1;
        default:
            return y;
    }
}

namespace Spells {

bool placeMagicWall(Fight& fight, const DurationSpell& record, std::int32_t x, std::int32_t y, std::uint8_t facing) {
    World& w = fight.world;
    if (WallCell* standing = w.wallAt(x, y)) {
        const std::string_view name = w.wallMaterialName(standing->material);
        if (name == magicMaterial || name == "InvisibleWallSet" || name == "InvisibleBlockingWallSet" ||
            standing->secret || standing->breakable || standing->doorId != 0)
            return false;
        MagicWall joined;
        joined.spellId = record.id;
        joined.cellX = x;
        joined.cellY = y;
        joined.covered = 1;
        joined.oldMaterial = standing->material;
        joined.oldFacing = standing->facing;
        joined.oldVariation = standing->variation;
        joined.facing = facing;
        if (standing->facing <= 12 && facing <= 12)
            standing->facing = joinedWallFacing(standing->facing, facing);
        standing->variation = 0;
        w.noteWallChange();
        w.magicWalls.push_back(joined);
        return false;
    }
    if (!inWallGrid(x, y))
        return false;
    // A door's cell holds a record that the standing-wall lookup does not
    // show; the wall never takes its place.
    if (const WallCell* existing = w.wallCell(x, y); existing && existing->doorId != 0)
        return false;
    const int material = w.wallKindByName(magicMaterial);
    if (material < 0 || material > 0xFF)
        return false;
    WallCell& cell = freshWallCell(w, x, y);
    cell.material = static_cast<std::uint8_t>(material);
    cell.facing = facing;
    // Straight walls take turns through the kind's variants along the row.
    const std::uint32_t variations = w.wallKindByteB(material);
    cell.variation =
        (facing <= 1 && variations != 0) ? static_cast<std::uint8_t>(static_cast<std::uint32_t>(x) % variations) : 0;
    cell.breakable = 1;
    cell.health = w.wallKindByteA(material);
    w.noteWallChange();
    MagicWall raised;
    raised.spellId = record.id;
    raised.cellX = x;
    raised.cellY = y;
    raised.facing = facing;
    w.magicWalls.push_back(raised);
    return true;
}

int wallSpellBegin(Fight& fight, DurationSpell& record) {
    World& w = fight.world;
    ServerObject* caster = w.objectById(record.casterId);
    if (!caster || caster->hasFlag(DEAD | DESTROYED))
        return 1;
    if (!w.seams->motion->traceRay(w, castRayMode, record.fromX, record.fromY, record.targetX, record.targetY)) {
        if (caster->playerData)
            sendResult(w, *caster, spell_result::UnseenTarget);
        return 1;
    }
    const DirectionStep step = directionStep(directionOf(record.targetX - record.fromX, record.targetY - record.fromY));
    const int i = (step.y + 1) * 3 + (step.x + 1);
    std::int64_t cx = qor::floatToInt32(record.targetX / 23.0f);
    const std::int64_t cy = qor::floatToInt32(record.targetY / 23.0f);
    if (((cx + cy) & 1) != 0)
        ++cx;
    // A centre outside the grid raises nothing (and may not fit a cell number).
    if (inWallGrid(cx, cy)) {
        const auto centreX = static_cast<std::int32_t>(cx), centreY = static_cast<std::int32_t>(cy);
        if (placeMagicWall(fight, record, centreX, centreY, wallSpellKind(i))) {
            const int n = armLengths[static_cast<std::size_t>(std::clamp(record.level, 0, 5))];
            for (const bool sideB : {false, true}) {
                std::int32_t x = centreX, y = centreY;
                for (int k = 0; k < n; ++k) {
                    const std::int32_t nx = wallSpellStepX(i, sideB, centreX, x);
                    const std::int32_t ny = wallSpellStepY(i, sideB, centreY, y);
                    if (!placeMagicWall(fight, record, nx, ny, wallSpellCellKind(i, centreX, centreY, nx, ny)))
                        break;
                    x = nx;
                    y = ny;
                }
            }
        }
    }
    record.endFrame = fight.frame + 9000u + 1800u * static_cast<std::uint32_t>(record.level);
    return 0;
}

void wallSpellEnd(Fight& fight, DurationSpell& record) {
    const std::uint32_t id = record.id;
    fight.world.removeMagicWalls([id](const MagicWall& m) { return m.spellId == id; });
}

} // namespace Spells

void World::removeMagicWalls(const std::function<bool(const MagicWall&)>& test) {
    for (auto it = magicWalls.begin(); it != magicWalls.end();) {
        if (!test(*it)) {
            ++it;
            continue;
        }
        const MagicWall m = *it;
        const auto x = static_cast<std::uint8_t>(m.cellX), y = static_cast<std::uint8_t>(m.cellY);
        if (m.shownTo != 0) {
            if (m.covered)
                wallMessages.push_back(
                    {{opChangeOrAddWallMagic, m.oldMaterial, m.oldFacing, m.oldVariation, x, y}, m.shownTo});
            else
                wallMessages.push_back({{opRemoveWallMagic, x, y}, m.shownTo});
        }
        if (m.covered) {
            if (WallCell* cell = wallCell(m.cellX, m.cellY)) {
                cell->material = m.oldMaterial;
                cell->facing = m.oldFacing;
                cell->variation = m.oldVariation;
            }
        } else {
            eraseWallCell(*this, m.cellX, m.cellY);
        }
        noteWallChange();
        it = magicWalls.erase(it);
    }
}

bool World::restoreMagicWalls(ServerObject& player) {
    if (pendingWalls.empty())
        return true;
    DurationSpell* running = nullptr;
    for (DurationSpell& r : lastingSpells.records) {
        if (r.spell == spellWall && r.casterId == player.id && !r.ended) {
            running = &r;
            break;
        }
    }
    if (!running)
        return false;
    running->noStart = 0;
    running->targetId = 0;
    const std::size_t materials = wallMaterialNames.size();
    for (const PendingWall& p : pendingWalls) {
        // The list comes from a saved game: a material the world does not
        // have is never written into a wall record.
        if (p.material >= materials || (p.covered != 0 && p.oldMaterial >= materials))
            continue;
        const std::int32_t x = p.cellX, y = p.cellY;
        if (WallCell* standing = wallAt(x, y)) {
            standing->facing = p.facing;
        } else {
            if (const WallCell* existing = wallCell(x, y); existing && existing->doorId != 0)
                continue;
            WallCell& cell = freshWallCell(*this, x, y);
            cell.material = p.material;
            cell.facing = p.facing;
            cell.variation = p.variation;
            cell.health = p.health;
            cell.breakable = 1;
        }
        noteWallChange();
        MagicWall m;
        m.spellId = running->id;
        m.cellX = x;
        m.cellY = y;
        m.covered = p.covered != 0 ? 1 : 0;
        m.oldMaterial = p.oldMaterial;
        m.oldFacing = p.oldFacing;
        m.oldVariation = p.oldVariation;
        m.facing = p.facing;
        magicWalls.push_back(m);
    }
    pendingWalls.clear();
    return true;
}

void SpellRules::removeMagicWall(World& world, std::int32_t x, std::int32_t y) {
    world.removeMagicWalls([x, y](const MagicWall& m) { return m.cellX == x && m.cellY == y; });
}

void SpellRules::restoreSavedWalls(World& world, ServerObject& player) {
    world.restoreMagicWalls(player);
}

} // namespace qor::server

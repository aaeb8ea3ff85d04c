// Who is hostile to whom, who stands behind an object, on which side of a
// unit a point lies, and what a player points at.

#include "server/world/hostility.h"
#include "server/world/directions.h"
#include "server/world/world.h"

#include "qor/core/float_to_int.h"

namespace qor::server {

using namespace object_flag;
using namespace object_class;
using namespace monster_subclass;

namespace {

constexpr int ownerClimbLimit = 16;
constexpr std::uint32_t kOutOfPlay = 0x1; // the player record's state flag of an observer

bool typeIs(const ServerObject& o, std::uint16_t id) {
    return atomId(o.typeAtom) == id;
}

bool isFishOrFrogType(std::uint16_t type) {
    return type == atom::FishBig || type == atom::FishSmall || type == atom::GreenFrog;
}

// Whether ownerTop(o) is o itself, asked before the call.
bool ownsItself(const ServerObject& o) {
    return (o.classes & PLAYER) || o.ownerId == 0;
}

int compassIndex(int dx, int dy) {
    static constexpr int table[3][3] = {{5, 6, 7}, {4, -1, 0}, {3, 2, 1}}; // [dy + 1][dx + 1]
    return table[dy + 1][dx + 1];
}

std::uint8_t codeOfCompass(int index) {
    // +x, (+x,+y), +y, (-x,+y), -x, (-x,-y), -y, (+x,-y) as side codes in the
    // frame of a unit facing -y.
    static constexpr std::uint8_t codes[8] = {8, 10, 2, 6, 4, 5, 1, 9};
    return codes[index & 7];
}

int compassOfCode(std::uint8_t code) {
    switch (code) {
        case 8:
            return 0;
        case 10:
            return 1;
        case 2:
            return 2;
        case 6:
            return 3;
        case 4:
            return 4;
        case 5:
            return 5;
        case 1:
            return 6;
        case 9:
            return 7;
        default:
            return -1;
    }
}

} // namespace

ServerObject* World::owningPlayer(ServerObject* object) {
    if (!object)
        return nullptr;
    ServerObject* current = object;
    for (int steps = 0; !(current->classes & PLAYER) && current->ownerId != 0 && steps < ownerClimbLimit; ++steps) {
        ServerObject* owner = objectById(current->ownerId);
        if (!owner)
            break;
        current = owner;
    }
    return current;
}

ServerObject& World::ownerTop(ServerObject& object) {
    ServerObject* current = &object;
    for (int steps = 0; !(current->classes & PLAYER) && current->ownerId != 0 && steps < ownerClimbLimit; ++steps) {
        auto it = objects.find(current->ownerId);
        if (it == objects.end())
            break;
        current = &it->second;
    }
    return *current;
}

namespace {

// The rules in their order, for the pairs the quick answer in isEnemy leaves
// open. Kept out of line so that the quick answer saves no registers.
[[gnu::noinline]] bool hostileByRules(World& w, ServerObject& a, ServerObject& b, std::uint16_t typeA,
                                      std::uint16_t typeB) {
    bool creatureAttacker = false;
    if (a.classes & PLAYER) {
        if (typeB == atom::Polyp || (b.classes & MONSTERGENERATOR))
            return true;
        if (a.classes & MONSTER) {
            if ((b.classes & MONSTER) && (b.subclasses & FEMALE_NPC))
                return false;
            if ((a.subclasses & FEMALE_NPC) && (b.classes & PLAYER))
                return false;
            creatureAttacker = true;
        } else if ((b.classes & MONSTER) && (b.subclasses & FEMALE_NPC)) {
            return false;
        }
    } else if (a.classes & MONSTER) {
        if (b.classes & MONSTERGENERATOR)
            return false;
        if ((a.subclasses & FEMALE_NPC) && (b.classes & PLAYER))
            return false;
        creatureAttacker = true;
    }
    // A type without an atom has id 0, which names none of these kinds.
    if (isFishOrFrogType(typeA))
        return !isFishOrFrogType(typeB);
    if (typeA == atom::Rat)
        return typeB != atom::Rat;
    if (typeB == atom::FishBig || typeB == atom::FishSmall)
        return false;
    if ((b.classes & MONSTER) && (b.subclasses & SHOPKEEPER))
        return false;
    if (creatureAttacker && (a.subclasses & SHOPKEEPER))
        return false;
    constexpr std::uint32_t charming = 1u << enchant::CHARMING;
    if ((a.enchantments & charming) || (b.enchantments & charming))
        return false;
    // Out of play is the observer bit, not the camera: a player who watches
    // through his own creature is still in the game.
    if (b.playerData && (b.playerData->stateFlags & kOutOfPlay))
        return false;
    ServerObject& A = ownsItself(a) ? a : w.ownerTop(a);
    ServerObject& B = ownsItself(b) ? b : w.ownerTop(b);
    if (&A == &B)
        return false;
    if (A.team != 0 && A.team == B.team)
        return false;
    if (B.classes & MONSTERGENERATOR) {
        if (A.classes & PLAYER)
            return true;
        if (A.classes & MONSTER)
            return false;
    }
    if (typeB == atom::WillOWisp && creatureAttacker && !(w.flags & world_flag::Quest) && b.monsterData) {
        const MonsterData& m = *b.monsterData;
        for (std::int32_t i = m.top; i >= 0; --i)
            if (m.stack[static_cast<std::size_t>(i)].kind == ai::ACTION_FIGHT)
                return true;
        return false;
    }
    if (A.team != 0 || B.team != 0)
        return true;
    if (A.classes & MONSTER)
        return !(B.classes & MONSTER);
    return true;
}

} // namespace

bool World::isEnemy(ServerObject& a, ServerObject& b) {
    if (&a == &b)
        return false;
    // Each type is looked at once: the tests below are all on these two ids.
    const std::uint16_t typeA = atomId(a.typeAtom), typeB = atomId(b.typeAtom);
    // The commonest pair, two plain creatures (hostility.h). Both this and
    // the morph test answer false, so this one, which reads neither
    // creature's record, goes first.
    if (plainAttacker(a) && plainTarget(b))
        return false;
    if (b.monsterData && (b.monsterData->status & monster_status::MORPHED))
        return false;
    return hostileByRules(*this, a, b, typeA, typeB);
}

std::uint8_t sideOfFacing(std::uint8_t facing, float x0, float y0, float x1, float y1) {
    const DirectionStep step = directionStep(facing);
    const float dx = x1 - x0, dy = y1 - y0;
    constexpr float c1 = 0.41304299f, c2 = 2.42105293f;
    int bits = 0;
    if (-c1 * dx - dy >= 0)
        bits |= 1;
    if (-c2 * dx - dy >= 0)
        bits |= 2;
    if (c2 * dx - dy >= 0)
        bits |= 4;
    if (c1 * dx - dy >= 0)
        bits |= 8;
    std::uint8_t sector = 0;
    switch (bits) {
        case 0:
            sector = 2;
            break;
        case 2:
            sector = 6;
            break;
        case 3:
            sector = 4;
            break;
        case 4:
            sector = 10;
            break;
        case 11:
            sector = 5;
            break;
        case 12:
            sector = 8;
            break;
        case 13:
            sector = 9;
            break;
        case 15:
            sector = 1;
            break;
        default:
            return 0;
    }
    if (step.x == 0 && step.y == 0)
        return 0;
    const int turned = compassOfCode(sector) - compassIndex(step.x, step.y) + 6;
    return codeOfCompass((turned % 8 + 8) % 8);
}

ServerObject* World::objectUnderCursor(ServerObject& player) {
    if (!player.playerData)
        return nullptr;
    const float cx = player.playerData->cursorX, cy = player.playerData->cursorY;
    const bool infravision = (player.enchantments & (1u << enchant::INFRAVISION)) != 0;
    ServerObject* best = nullptr;
    float bestDepth = 0;
    const GridBox box{cx - 100, cy - 100, cx + 100, cy + 100};
    objectGrid.query(box, ObjectGrid::CellList::Box, [&](ServerObject& o) {
        const float dx = o.x - cx, dy = o.y - cy;
        if (!(dx * dx + dy * dy < 10000.0f) || &o == &player || (o.flags & (DESTROYED | DEAD)) || o.deleted)
            return true;
        if ((o.enchantments & (1u << enchant::INVISIBLE)) && !infravision)
            return true;
        if (!(o.classes & (MONSTER | PLAYER | TRIGGER | PICKUP)) && !typeIs(o, atom::Polyp))
            return true;
        if ((o.classes & TRIGGER) && !(o.flags & AIRBORNE))
            return true;
        if (o.playerData && (o.playerData->stateFlags & kOutOfPlay))
            return true;
        if (!seams->motion->canSee(*this, player, o))
            return true;
        const float top = o.y - o.z;
        bool holds = false;
        if (o.shapeKind == 2) {
            const float r = o.shapeRadius;
            if (cy == top) {
                holds = o.x - r < cx && cx < o.x + r;
            } else {
                const float ex = cx - o.x, ey = cy - top;
                holds = ex * ex + ey * ey < static_cast<float>(qor::floatToInt32(r * r));
            }
        } else if (o.shapeKind == 3) {
            holds = seams->motion->boxCrossesSegment(o, o.x, top, cx, cy);
        }
        if (holds && (!best || o.y + o.z > bestDepth)) {
            best = &o;
            bestDepth = o.y + o.z;
        }
        return true;
    });
    return best;
}

} // namespace qor::server

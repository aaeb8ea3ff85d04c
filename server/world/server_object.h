#pragma once

// An object of the host's world: players, creatures, items, missiles, doors,
// triggers, lights and scriptable scenery in one plain record. What only some
// kinds need hangs off it as owned records, copied deeply with the object.
// The world owns its objects by value and everything else names them by id.

#include "server/world/handler_atom.h"
#include "server/world/monster_data.h"
#include "server/world/object_records.h"
#include "server/world/owned.h"
#include "server/world/owner_id.h"
#include "server/world/player_data.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace qor::map {
struct ObjectXfer;
}

namespace qor::server {

// Object flags (the thing database's FLAGS names in bit order).
namespace object_flag {
enum : std::uint32_t {
    BELOW = 1u << 0,
    NO_UPDATE = 1u << 1,
    ACTIVE = 1u << 2,
    ALLOW_OVERLAP = 1u << 3,
    SHORT = 1u << 4,
    DESTROYED = 1u << 5,
    NO_COLLIDE = 1u << 6,
    MISSILE_HIT = 1u << 7,
    EQUIPPED = 1u << 8,
    PARTITIONED = 1u << 9,
    NO_COLLIDE_OWNER = 1u << 10,
    OWNER_VISIBLE = 1u << 11,
    EDIT_VISIBLE = 1u << 12,
    NO_PUSH_CHARACTERS = 1u << 13,
    AIRBORNE = 1u << 14,
    DEAD = 1u << 15,
    SHADOW = 1u << 16,
    FALLING = 1u << 17,
    IN_HOLE = 1u << 18,
    RESPAWN = 1u << 19,
    ON_OBJECT = 1u << 20,
    SIGHT_DESTROY = 1u << 21,
    TRANSIENT = 1u << 22,
    BOUNCY = 1u << 23,
    ENABLED = 1u << 24,
    PENDING = 1u << 25,
    TRANSLUCENT = 1u << 26,
    STILL = 1u << 27,
    NO_AUTO_DROP = 1u << 28,
    FLICKER = 1u << 29,
    SELECTED = 1u << 30,
    MARKED = 1u << 31,
};
}

// Class bits (the thing database's CLASS names in bit order).
namespace object_class {
enum : std::uint32_t {
    MISSILE = 1u << 0,
    MONSTER = 1u << 1,
    PLAYER = 1u << 2,
    OBSTACLE = 1u << 3,
    FOOD = 1u << 4,
    EXIT = 1u << 5,
    KEY = 1u << 6,
    DOOR = 1u << 7,
    INFO_BOOK = 1u << 8,
    TRIGGER = 1u << 9,
    TRANSPORTER = 1u << 10,
    HOLE = 1u << 11,
    WAND = 1u << 12,
    FIRE = 1u << 13,
    ELEVATOR = 1u << 14,
    ELEVATOR_SHAFT = 1u << 15,
    DANGEROUS = 1u << 16,
    MONSTERGENERATOR = 1u << 17,
    READABLE = 1u << 18,
    LIGHT = 1u << 19,
    SIMPLE = 1u << 20,
    COMPLEX = 1u << 21,
    IMMOBILE = 1u << 22,
    VISIBLE_ENABLE = 1u << 23,
    WEAPON = 1u << 24,
    ARMOR = 1u << 25,
    NOT_STACKABLE = 1u << 26,
    TREASURE = 1u << 27,
    FLAG = 1u << 28,
    CLIENT_PERSIST = 1u << 29,
    CLIENT_PREDICT = 1u << 30,
    PICKUP = 1u << 31,
};
}

// Creature subclass bits the rules test.
// Missile subclass bits.
namespace missile_subclass {
enum : std::uint32_t {
    COUNTERSPELL = 1u << 0,
    MAGIC = 1u << 1,
};
}

namespace monster_subclass {
enum : std::uint32_t {
    SMALL_MONSTER = 1u << 0,
    MEDIUM_MONSTER = 1u << 1,
    LARGE_MONSTER = 1u << 2,
    SHOPKEEPER = 1u << 3,
    NPC = 1u << 4,
    FEMALE_NPC = 1u << 5,
    UNDEAD = 1u << 6,
    MONITOR = 1u << 7,
    MIGRATE = 1u << 8,
    IMMUNE_FIRE = 1u << 10,
    BOMBER = 1u << 13,
    WOUNDED_NPC = 1u << 19,
};
}

// Enchantment bit numbers used here.
namespace enchant {
enum : std::uint32_t {
    INVISIBLE = 0,
    CONFUSED = 3,
    SLOWED = 4,
    ETHEREAL = 7,
    HASTED = 9,
    AFRAID = 11,
    VAMPIRISM = 13,
    DEATH = 16,
    PROTECT_FROM_FIRE = 17,
    PROTECT_FROM_POISON = 18,
    PROTECT_FROM_ELECTRICITY = 20,
    INFRAVISION = 21,
    SHOCK = 22,
    INVULNERABLE = 23,
    SHIELD = 26,
    CHARMING = 28,
    ANTI_MAGIC = 29,
    CROWN = 30,
};
}

class alignas(64) ServerObject {
public:
    // What a frame's passes read of every object comes first, in as few
    // cache lines as may be (an object starts on a line): the first holds
    // what the objects pass asks of every object, items included, and what
    // the contact step's pair rules read of a neighbour circle; the next
    // what the contact step, the creatures' turns and the commit read. The
    // rest follows by topic.
    std::uint32_t id = 0;
    float shapeRadius = 0;     // every pair the contact step meets reads its neighbour's
    std::uint8_t deleted = 0;  // removed at the end of the frame
    std::uint8_t updating = 0; // runs its native update handler
    std::uint8_t collides = 0;
    std::uint8_t kinematic = 0; // moved by its velocity by the objects pass itself
    std::uint8_t contactAlways = 0;
    std::uint8_t inContactQueue = 0;
    std::uint8_t shapeKind = 0;       // 1 point, 2 circle, 3 box
    std::uint8_t doorSpinPending = 0; // every sub-step asks it of every object in contact
    float x = 0, y = 0;
    float newX = 0, newY = 0;               // this frame's destination
    float frameStartX = 0, frameStartY = 0; // committed position; the next move starts from it
    std::uint32_t flags = object_flag::ENABLED;
    std::uint32_t holderId = 0;
    float vx = 0, vy = 0;
    std::uint32_t classes = 0;
    std::uint32_t decayFrame = 0;
    const HandlerAtom* typeAtom = nullptr;
    std::uint32_t enchantments = 0;
    std::uint16_t health = 0;
    std::uint16_t maxHealth = 0;
    float pushX = 0, pushY = 0; // acceleration of this frame
    float z = 0;
    float vz = 0;
    float forceX = 0, forceY = 0; // pending move
    float damping = 0.5f;         // drag factor
    float mass = 1.0f;
    std::int32_t resendMask = -1;
    float shapeWidth = 0, shapeHeight = 0;
    std::uint32_t gridEntry = 0;
    Owned<PlayerData> playerData;
    Owned<MonsterData> monsterData;
    const HandlerAtom* collideAtom = nullptr;
    const HandlerAtom* updateAtom = nullptr;
    std::uint64_t contactSeq = 0;
    std::uint32_t subclasses = 0;
    OwnerId ownerId;
    std::uint16_t typeId = 0; // the type's index + 1; 0 no type
    std::uint8_t team = 0;
    std::uint32_t referenceId = 0; // last attacker, or another object this one refers to
    float prevX = 0, prevY = 0;    // position at the start of the frame
    float baseSpeed = 0;
    float speedBonus = 0;
    float speed = 0;
    std::uint16_t facing = 0;
    std::uint8_t slowSteps = 0;
    std::uint8_t poison = 0;
    std::uint32_t lastHurtFrame = 0;
    std::uint32_t generatorId = 0;

    // Identity and bookkeeping.
    std::uint32_t scriptId = 0;
    const HandlerAtom* name = nullptr; // script name, may carry "map:" before the local part

    // Position and motion.
    float bounce = 0;               // vertical factor of a throw
    std::uint32_t timer = 0;        // action frame
    std::uint16_t soundStamp = 0;   // low 16 bits of the frame of a touch's last sound
    float destX = 0, destY = 0;     // a teleport wake's destination
    float targetX = 0, targetY = 0; // start position (home)
    float exitX = 0, exitY = 0;     // fall point
    std::uint32_t endFrame = 0;
    std::uint32_t lastSeenFrame = 0;
    std::int32_t carriedSpell = 0;
    std::uint32_t spellTargetId = 0; // the spell's subject
    std::uint8_t watchBits = 0;
    std::int32_t param = 0; // per-kind counter
    std::uint16_t poisonTimer = 0;
    std::uint32_t poisonStartFrame = 0;
    Owned<ShapeOverride> altShape;
    std::uint8_t poisonTicks = 0;
    std::uint8_t unplaced = 1;

    // Health and combat.
    std::uint8_t takesDamage = 0; // the type has a HEALTH line
    float wearCarry = 0;
    float experience = 0;
    std::uint8_t lastDamageType = 0;
    float lastHitX = 0, lastHitY = 0;
    std::uint16_t damageStage = 0; // a generator's wound bits 0x100, 0x200

    // Enchantments, modifiers and reports.
    std::array<std::uint16_t, 32> enchantFrames{};
    std::array<std::uint8_t, 32> enchantPower{};
    std::uint32_t enchantmentsDirty = 0;
    std::uint32_t knownTo = 0;
    std::uint8_t lookChanged = 0;
    std::uint32_t lookDirty = 0;
    std::array<std::uint8_t, 4> modifiers{255, 255, 255, 255};
    std::uint32_t modifiersDirty = 0;
    std::array<std::uint8_t, 64> reserved64{};
    std::uint8_t wornEffects = 0;
    std::uint32_t itemFlags = 0;
    std::uint16_t material = 0x4000; // NONE
    std::uint8_t weight = 0;
    std::uint16_t carryCapacity = 0;

    // Items, handlers, wands.
    const HandlerAtom* pickupAtom = nullptr;
    const HandlerAtom* dropAtom = nullptr;
    const HandlerAtom* useAtom = nullptr;
    std::int32_t useAmount = 0;
    std::uint32_t ownerSeq = 0;
    std::uint32_t createdFrame = 0;
    std::uint8_t charges = 0;
    std::uint8_t maxCharges = 0;
    std::uint8_t chargesInUse = 0;
    std::uint8_t endlessCharges = 0; // a stack that never runs out
    const HandlerAtom* wandMissile = nullptr;
    std::int32_t chargeDelay = 0;
    std::uint8_t multiShot = 0;
    std::uint16_t wandSound = 0;
    std::uint32_t lastUse = 0;
    std::int32_t spellId = 0; // the spell a wand casts
    std::uint8_t casting = 0;
    std::int32_t chargePercent = 100;
    std::uint8_t swingReady = 0;
    std::int32_t collideNumber1 = 0;
    std::int32_t collideNumber2 = 0;
    std::uint8_t collideDamageType = 0;
    const HandlerAtom* dieHandler = nullptr;
    const HandlerAtom* dieCreates = nullptr; // the die parameter
    std::uint16_t dieSound = 0;
    const HandlerAtom* damageAtom = nullptr;
    const HandlerAtom* damageSoundName = nullptr;
    std::uint32_t homingTargetId = 0;

    // Per-kind records and fields.
    Owned<ChakramData> chakramData;
    Owned<GlyphData> glyphData;
    ScriptHandlerSlot pickupHandler;
    Owned<TriggerData> triggerData;
    Owned<TransporterData> transporterData;
    std::uint32_t triggerValue = 0;
    std::uint32_t triggerValue2 = 0;
    std::uint32_t animState = 0;
    std::uint32_t animStateDirty = 0;
    std::uint32_t flagsDirty = 0; // enabled report mask
    std::uint32_t friendlyTo = 0;
    std::uint32_t friendlyDirty = 0;
    std::uint32_t stateBits = 0; // status bits
    std::uint32_t stateBitsDirty = 0;
    std::uint32_t zDirty = 0;
    Owned<TrapDoorData> trapDoorData;
    Owned<ShooterData> shooterData;
    Owned<SentryData> sentryData;
    Owned<MoverData> moverData;
    Owned<FlagData> flagData;
    Owned<BallData> listedKindData; // the ball record
    Owned<CrownData> crownData;
    Owned<GeneratorData> generatorData;
    const HandlerAtom* exitMap = nullptr;
    float exitPointX = 0, exitPointY = 0;
    const HandlerAtom* readableText = nullptr;
    std::uint32_t reservedA = 0;
    Owned<RewardData> rewardData;
    std::uint8_t rewardId = 0;
    const HandlerAtom* guideCreature = nullptr;
    std::uint32_t goldAmount = 0;
    Owned<AwardList> awardList;
    Owned<ShopData> shopData;
    std::uint32_t reservedB = 0;
    std::uint8_t doorLock = 0;
    std::uint8_t doorSwing = 0; // hang direction
    std::uint8_t doorCurrentSwing = 0;
    std::uint8_t doorShownSwing = 0;
    std::uint8_t doorDirection = 0; // closed direction
    std::uint16_t doorAngle = 0;
    float doorSpin = 0;
    std::uint32_t doorTouchedFrame = 0;
    // A quest door unlocked: clients that arrive later are told to clear its marker.
    std::uint8_t questMarkerReached = 0;
    std::uint32_t lastTouchFrame = 0; // a quest soul gate: when a player last touched it
    std::uint32_t partnerId = 0;      // paired elevator or shaft
    std::uint8_t elevatorState = 0;
    std::uint32_t recordPartnerId = 0;
    std::int32_t elevatorLevel = 0;
    std::uint32_t elevatorSince = 0;
    std::vector<std::uint32_t> inventory;
    std::uint8_t subStepMotion = 0;                       // mobile: MISSILE, MONSTER or PLAYER
    std::shared_ptr<const qor::map::ObjectXfer> mapLinks; // the record it came from
    std::uint32_t linkId = 0;                             // extent number
    // The first word of the record's link list (the extent it is linked to),
    // filled by whoever reads the record.
    std::uint32_t recordLink = 0;

    ServerObject() = default;
    ServerObject(const ServerObject&) = default;
    ServerObject(ServerObject&&) noexcept = default;
    ServerObject& operator=(const ServerObject&) = default;
    ServerObject& operator=(ServerObject&&) noexcept = default;
    ~ServerObject() = default;

    bool hasFlag(std::uint32_t f) const noexcept { return (flags & f) != 0; }
    bool hasClass(std::uint32_t c) const noexcept { return (classes & c) != 0; }
    bool destroyed() const noexcept { return hasFlag(object_flag::DESTROYED); }

    // The first word of the map record's link list (0 when absent or empty).
    std::uint32_t mapLink() const noexcept;
    // The network number clients know the object by (0 for none).
    std::uint16_t networkNumber() const noexcept;
    // The report mask value a change writes: all ones for PLAYER, IMMOBILE or
    // CLIENT_PERSIST objects, else `old` ORed with the clients that know it.
    std::uint32_t reportMask(std::uint32_t old) const noexcept;
    void markModifiersChanged() noexcept;
    // An item's four modifier slots, lowest byte first, where they apply
    // (inventory.cpp).
    void setModifiers(std::uint32_t modifiers) noexcept;
    void setColour(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept;
    void setStatusBits(std::uint32_t bits) noexcept;
    void clearStatusBits(std::uint32_t bits) noexcept;
    // Enchantments (enchantments.cpp): every one off without sounds; the bits
    // replaced whole; one frame of each.
    void clearEnchantments() noexcept;
    void setEnchantments(std::uint32_t bits) noexcept;
    void tickEnchantments(Fight& ctx);
    // A player's mana; 1000 for a creature without a player record; else 0.
    int mana() const noexcept;
    void addMana(int amount) noexcept;
};

// The deep copies of the larger owned records.
std::unique_ptr<MonsterData> copyMonsterData(const MonsterData& data);

} // namespace qor::server

#include "server/world/thing_setup.h"

#include "server/world/monster_data.h"
#include "server/world/server_object.h"
#include "server/world/type_text.h"
#include "server/world/world.h"

#include "qor/audio/sound_names.h"
#include "qor/core/float_to_int.h"
#include "qor/core/rounding.h"
#include "qor/tables/game_data.h"
#include "qor/tables/modifier_db.h"
#include "qor/tables/monster_db.h"
#include "qor/things/spells.h"
#include "qor/things/thing_db.h"

#include <array>

namespace qor::server {

using namespace object_flag;
using namespace object_class;
using qor::things::ThingType;

namespace {

constexpr std::array<std::string_view, 56> nativeUpdateHandlers = {
    "PlayerUpdate",
    "ProjectileUpdate",
    "HomingProjectileUpdate",
    "SpellProjectileUpdate",
    "AntiSpellProjectileUpdate",
    "DoorUpdate",
    "SparkUpdate",
    "ProjectileTrailUpdate",
    "PushUpdate",
    "TriggerUpdate",
    "ToggleUpdate",
    "MonsterUpdate",
    "LoopAndDamageUpdate",
    "ElevatorUpdate",
    "ElevatorShaftUpdate",
    "PhantomPlayerUpdate",
    "ObeliskUpdate",
    "LifetimeUpdate",
    "MagicMissileUpdate",
    "PixieUpdate",
    "SpikeBlockUpdate",
    "TowerUpdate",
    "SkullUpdate",
    "PentagramUpdate",
    "InvisiblePentagramUpdate",
    "SwitchUpdate",
    "BlowUpdate",
    "MoverUpdate",
    "BlackPowderBarrelUpdate",
    "OneSecondDieUpdate",
    "WaterBarrelUpdate",
    "SelfDestructUpdate",
    "BlackPowderBurnUpdate",
    "DeathBallUpdate",
    "DeathBallFragmentUpdate",
    "MoonglowUpdate",
    "SentryGlobeUpdate",
    "TelekinesisUpdate",
    "FistUpdate",
    "MeteorShowerUpdate",
    "MeteorUpdate",
    "ToxicCloudUpdate",
    "SmallToxicCloudUpdate",
    "ArachnaphobiaUpdate",
    "ExpireUpdate",
    "BreakUpdate",
    "OpenUpdate",
    "BreakAndRemoveUpdate",
    "ChakramInMotionUpdate",
    "FlagUpdate",
    "TrapDoorUpdate",
    "BallUpdate",
    "CrownUpdate",
    "UndeadKillerUpdate",
    "HarpoonUpdate",
    "MonsterGeneratorUpdate",
};

constexpr std::array<std::string_view, 15> materialNames = {
    "FLESH", "CLOTH", "ANIMAL_HIDE", "WOOD", "METAL", "STONE",   "EARTH", "LIQUID",
    "GLASS", "PAPER", "SNOW",        "MUD",  "MAGIC", "DIAMOND", "NONE",
};

constexpr std::array<std::string_view, 18> damageTypeNames = {
    "DAMAGE_BLADE",         "DAMAGE_FLAME",       "DAMAGE_CRUSH",
    "DAMAGE_IMPALE",        "DAMAGE_DRAIN",       "DAMAGE_POISON",
    "DAMAGE_DISPEL_UNDEAD", "DAMAGE_EXPLOSION",   "DAMAGE_BITE",
    "DAMAGE_ELECTRIC",      "DAMAGE_CLAW",        "DAMAGE_IMPACT",
    "DAMAGE_LAVA",          "DAMAGE_DEATH_MAGIC", "DAMAGE_PLASMA",
    "DAMAGE_MANA_BOMB",     "DAMAGE_ZAP_RAY",     "DAMAGE_AIRBORNE_ELECTRIC",
};

// Weapon subclass bits.
constexpr std::uint32_t QUIVER = 1u << 1, SHURIKEN = 1u << 7;
constexpr std::uint32_t staffBits = (0x7Fu << 16) | (1u << 26);
constexpr std::uint32_t STAFF_LIGHTNING = 1u << 18;

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::uint16_t soundOf(std::string_view name) {
    return static_cast<std::uint16_t>(qor::audio::soundId(name).value_or(0));
}

// 30 / rate, truncated, 0 for a quotient out of the 64-bit range (a rate of 0).
std::int32_t wandDelay(float rate) {
    return static_cast<std::int32_t>(static_cast<std::uint64_t>(qor::floatToInt64(30.0 / static_cast<double>(rate))) &
                                     0xFFFFFFFFu);
}

std::uint16_t low16(double value) {
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(qor::floatToInt32(value)) & 0xFFFF);
}
std::uint8_t low8(double value) {
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(qor::floatToInt32(value)) & 0xFF);
}

void setUpWand(ServerObject& o, std::string_view use) {
    if (use.starts_with("WandUse")) {
        TypeTextScanner scan(use.substr(7));
        const auto charges = scan.readInt();
        if (!charges)
            return;
        const auto missile = scan.readWord();
        if (!missile)
            return;
        const auto rate = scan.readFloat();
        if (!rate)
            return;
        const auto option = scan.readWord();
        const auto sound = option ? scan.readWord() : std::nullopt;
        o.charges = o.maxCharges = static_cast<std::uint8_t>(*charges & 0xFF);
        o.wandMissile = handlerAtom(*missile);
        o.chargeDelay = wandDelay(*rate);
        o.multiShot = option && *option == "MULTI_SHOT" ? 1 : 0;
        o.wandSound = sound ? soundOf(*sound) : 0;
    } else if (use.starts_with("WandCastUse")) {
        TypeTextScanner scan(use.substr(11));
        const auto charges = scan.readInt();
        const auto rate = charges ? scan.readFloat() : std::nullopt;
        const auto spell = rate ? scan.readWord() : std::nullopt;
        if (!spell)
            return;
        o.charges = o.maxCharges = static_cast<std::uint8_t>(*charges & 0xFF);
        o.chargeDelay = wandDelay(*rate);
        o.spellId = static_cast<std::int32_t>(qor::things::spellId(*spell).value_or(0));
    }
}

void setUpExtent(ServerObject& o, std::string_view extent) {
    if (extent.starts_with("CIRCLE")) {
        TypeTextScanner scan(extent.substr(6));
        if (auto r = scan.readFloat()) {
            o.shapeKind = 2;
            o.shapeRadius = *r;
        }
    } else if (extent.starts_with("BOX")) {
        TypeTextScanner scan(extent.substr(3));
        const auto w = scan.readFloat();
        const auto h = w ? scan.readFloat() : std::nullopt;
        if (h) {
            o.shapeKind = 3;
            o.shapeWidth = *w;
            o.shapeHeight = *h;
        }
    } else if (extent.starts_with("CENTER")) {
        o.shapeKind = 1;
    }
}

void setUpCollide(ServerObject& o, std::string_view collide) {
    const std::string_view handler = firstWord(collide);
    o.collideAtom = handlerAtom(handler);
    if (auto after = afterFirstBlank(collide)) {
        TypeTextScanner scan(*after);
        if (scan.readInt())
            if (auto second = scan.readInt())
                o.collideNumber2 = *second;
        o.collideNumber1 = handler == "AudioEventCollide" ? soundOf(*after) : leadingInt(*after);
    }
    for (std::size_t i = 0; i < damageTypeNames.size(); ++i)
        if (collide.find(damageTypeNames[i]) != std::string_view::npos)
            o.collideDamageType = static_cast<std::uint8_t>(i);
}

void setUpDurability(ServerObject& o, const ThingType& type, std::string_view create, World& world) {
    const bool quest = (world.flags & world_flag::Quest) != 0;
    auto questScaled = [&](std::uint16_t v) {
        const float m = qor::things::gameNumber(world.gameData, "QuestDurabilityMultiplier", world.flags, 0);
        return low16(static_cast<float>(static_cast<double>(v) * static_cast<double>(m)));
    };
    if (world.modifierTable && type.lastField("HEALTH")) {
        const qor::things::ItemDef* def = nullptr;
        if (create.starts_with("WeaponCreate"))
            def = world.modifierTable->weapon(type.name);
        else if (create.starts_with("ArmorCreate"))
            def = world.modifierTable->armor(type.name);
        if (def) {
            o.health = o.maxHealth = static_cast<std::uint16_t>(def->durability);
            if (quest)
                o.health = o.maxHealth = questScaled(o.maxHealth);
        }
    } else if (!world.modifierTable && quest && (o.classes & (WEAPON | ARMOR)) && o.maxHealth != 0) {
        o.health = o.maxHealth = questScaled(o.maxHealth);
    }
    if ((o.classes & WEAPON) && (o.subclasses & (QUIVER | SHURIKEN))) {
        const float n = qor::things::gameNumber(world.gameData, quest ? "DefaultAmmoAmountQuest" : "DefaultAmmoAmount",
                                                world.flags, 0);
        o.charges = o.maxCharges = low8(n);
    }
    if (quest && (o.classes & WAND) && (o.subclasses & staffBits)) {
        double m = qor::things::gameNumber(world.gameData, "QuestStaffChargeMultiplier", world.flags, 0);
        if (o.subclasses & STAFF_LIGHTNING)
            m *= 2;
        o.charges = low8(o.charges * m);
        o.maxCharges = low8(o.maxCharges * m);
    }
}

} // namespace

float numberOr(std::optional<std::string_view> text, float fallback) {
    if (!text)
        return fallback;
    qor::RoundingScope nearest(false);
    return leadingFloat(*text).value_or(fallback);
}

std::uint32_t typeDefaultFlags(const ThingType& type) {
    std::uint32_t flags = type.flagBits() | ENABLED;
    const auto collide = type.field("COLLIDE");
    if (!collide || collide->starts_with("NoCollide"))
        flags |= NO_COLLIDE;
    return flags;
}

bool isStaticScenery(const ThingType& type) {
    const std::uint32_t classes = type.classBits();
    if (!(classes & IMMOBILE) || (classes & (MISSILE | VISIBLE_ENABLE)))
        return false;
    const std::uint32_t flags = typeDefaultFlags(type);
    return (flags & NO_COLLIDE) && !(flags & SHADOW);
}

const ThingType* setUpThingClass(ServerObject& o, const qor::things::ThingDb& things, std::string_view typeName,
                                 World& world) {
    qor::RoundingScope nearest(false);
    o.typeAtom = handlerAtom(typeName);
    const ThingType* type = things.find(typeName);
    if (!type)
        return nullptr;
    o.typeId = static_cast<std::uint16_t>((type - things.types.data()) + 1);
    o.classes = type->classBits();
    o.subclasses = type->subclassBits();

    // Mass.
    o.mass = (o.classes & IMMOBILE) ? 1e10f : numberOr(type->lastField("MASS"), 1.0f);
    if (typeName == "Boulder" || typeName == "RollingBoulder" || typeName == "BoulderIndestructible") {
        o.damping = 0.01f;
        o.mass = 100.0f;
    }
    o.mass = typeName == "Rock7" ? 2.5f : o.mass * 10.0f;

    // Speed.
    o.baseSpeed = o.speed = numberOr(type->lastField("SPEED"), 0.0f) * 0.03125f;
    o.speedBonus = 0;

    const auto collide = type->field("COLLIDE");
    o.collides = collide && !collide->starts_with("NoCollide") ? 1 : 0;

    const auto update = type->field("UPDATE");
    const std::string_view updateName = update ? firstWord(*update) : std::string_view{};
    o.updateAtom = handlerAtom(updateName);
    o.updating = 0;
    for (std::string_view native : nativeUpdateHandlers)
        if (!updateName.empty() && updateName == native)
            o.updating = 1;

    if (type->lastField("FLAGS"))
        o.flags = 0;
    o.flags |= typeDefaultFlags(*type);

    if (const auto material = type->lastField("MATERIAL")) {
        o.material = 0;
        std::string_view rest = *material;
        while (true) {
            const auto plus = rest.find('+');
            const std::string_view part = trimBlanks(rest.substr(0, plus));
            for (std::size_t i = 0; i < materialNames.size(); ++i)
                if (part == materialNames[i])
                    o.material = static_cast<std::uint16_t>(o.material | (1u << i));
            if (plus == std::string_view::npos)
                break;
            rest.remove_prefix(plus + 1);
        }
    }

    o.weight = low8(numberOr(type->lastField("WEIGHT"), 0.0f));
    o.carryCapacity = low16(numberOr(type->lastField("CARRYCAPACITY"), 0.0f));

    if (const auto pickup = type->lastField("PICKUP"))
        o.pickupAtom = handlerAtom(*pickup);
    if (const auto drop = type->lastField("DROP"))
        o.dropAtom = handlerAtom(*drop);
    if (const auto use = type->lastField("USE")) {
        o.useAtom = handlerAtom(firstWord(*use));
        const auto after = afterFirstBlank(*use);
        o.useAmount = after ? leadingInt(*after) : 0;
    }

    if (const auto init = type->field("INIT"); init && *init == "GlyphInit")
        o.glyphData.make();
    const auto create = type->field("CREATE");
    const std::string_view createText = create ? *create : std::string_view{};
    if (createText.size() > 17 && createText.starts_with("RewardMarkerCreate"))
        o.rewardData.make().kinds = 255;
    if (updateName == "FlagUpdate") {
        o.flagData.make();
    } else if (updateName == "BallUpdate") {
        if (!o.listedKindData)
            ++world.kindListRevision;
        o.listedKindData.make();
    } else if (updateName == "CrownUpdate") {
        o.crownData.make();
    }

    if (const auto health = type->lastField("HEALTH")) {
        o.health = o.maxHealth = low16(numberOr(health, 0.0f));
        o.takesDamage = 1;
    }
    o.experience = numberOr(type->lastField("EXPERIENCE"), 0.0f);
    if (const auto extent = type->lastField("EXTENT"))
        setUpExtent(o, *extent);
    if (collide)
        setUpCollide(o, *collide);
    if (const auto use = type->field("USE"))
        setUpWand(o, *use);
    setUpDurability(o, *type, createText, world);

    if (createText.starts_with("ObeliskCreate"))
        o.param = 50;
    else if (createText.starts_with("AnimCreate"))
        o.stateBits |= 0x2;

    if (const auto die = type->field("DIE")) {
        TypeTextScanner scan(*die);
        if (const auto handler = scan.readWord()) {
            o.dieHandler = handlerAtom(*handler);
            if (const auto parameter = scan.readWord()) {
                o.dieCreates = handlerAtom(*parameter);
                if (const auto sound = scan.readWord())
                    o.dieSound = soundOf(*sound);
            }
        }
    }
    if (const auto damage = type->field("DAMAGE"))
        o.damageAtom = handlerAtom(firstWord(*damage));
    if (const auto damageSound = type->field("DAMAGESOUND"))
        o.damageSoundName = handlerAtom(firstWord(*damageSound));

    if (updateName == "LifetimeUpdate") {
        o.param = update->size() > 15 ? leadingInt(update->substr(15)) : 0;
    } else if (updateName == "SkullUpdate") {
        auto& text = o.shooterData.make().text;
        if (const auto after = afterFirstBlank(*update))
            text.assign(firstWord(*after));
    }

    if (createText == "MonsterCreate") {
        const qor::things::MonsterRecord* record = world.monsters ? world.monsters->find(type->name) : nullptr;
        setUpMonsterData(o, record, world.flags, type->draw ? &*type->draw : nullptr);
    }
    return type;
}

} // namespace qor::server

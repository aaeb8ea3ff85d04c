#include "bot/world_view.h"

#include "client/headless_client.h"
#include "qor/things/spells.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <cmath>

namespace qor::bot {

namespace {

constexpr std::uint32_t kGameFlagSpellBook = 0x1000;
constexpr std::uint32_t kStatusObserving = 0x1;
constexpr std::uint32_t kStatusPoisoned = 0x400;
constexpr std::uint32_t kWeaponFlag = 0x1;

std::uint8_t usableBy(const ItemKind& e, std::uint8_t playerClass) {
    return playerClass < 8 ? static_cast<std::uint8_t>((e.classMask >> playerClass) & 1) : 0;
}

// Summons show the table's cost and the creature's size.
void fillSummon(KnownSpell& spell, const qor::things::ThingDb& things) {
    if (spell.spell >= 75 && spell.spell <= 114) {
        spell.manaCost = summonCost[static_cast<std::size_t>(spell.spell - 75)];
        spell.summonSize = static_cast<std::uint8_t>(things.guideSize(static_cast<std::uint32_t>(spell.spell - 74)));
    }
}

bool hiddenUnit(const qor::client::Drawable& d, std::uint32_t selfEnchantments) {
    return (d.enchantments & kEnchantInvisible) && std::abs(d.x - d.prevX) <= 3 && std::abs(d.y - d.prevY) <= 3 &&
           !(selfEnchantments & kEnchantInfravision);
}

// The last team, in team order, whose members hold the id; 0 for none.
std::uint32_t teamOf(const qor::client::World& world, std::uint16_t id) {
    std::uint32_t team = 0;
    for (const auto& [number, info] : world.teams) {
        if (info.members.count(id))
            team = number;
    }
    return team;
}

} // namespace

const std::array<std::uint8_t, 40> summonCost = {15, 60, 60, 60, 30, 30, 30, 15, 60, 60, 15, 30, 30, 30,
                                                 85, 85, 30, 60, 85, 60, 30, 30, 60, 30, 15, 30, 85, 30,
                                                 30, 15, 60, 30, 30, 30, 30, 60, 60, 60, 60, 60};

std::vector<KnownSpell> classSpells(const qor::things::ThingDb& things, std::uint8_t playerClass,
                                    const SpellBitmap& bitmap) {
    std::vector<KnownSpell> out;
    if (playerClass != 1 && playerClass != 2)
        return out;
    const bool open = std::all_of(bitmap.begin(), bitmap.end(), [](std::uint8_t b) { return b == 0; });
    for (std::uint32_t id = 1; id <= 136; ++id) {
        const qor::things::SpellRecord* record = things.spell(id);
        if (!record)
            continue;
        const std::uint32_t f = record->flags;
        const bool forClass =
            (f & (1u << 24)) || (playerClass == 1 && (f & (1u << 25))) || (playerClass == 2 && (f & (1u << 26)));
        if (!forClass || !(open || (bitmap[id / 8] >> (id % 8) & 1)))
            continue;
        KnownSpell spell{static_cast<std::int32_t>(id), 3, record->manaCost, 0};
        fillSummon(spell, things);
        out.push_back(spell);
    }
    return out;
}

std::uint8_t obeliskChargeOf(std::uint32_t worldCharge) {
    return static_cast<std::uint8_t>(std::clamp<long>(std::lround(worldCharge * 50.0 / 80.0), 0, 50));
}

WorldView::WorldView(const qor::client::HeadlessClient& client, const ItemKinds& kinds) {
    ClassSpellCache cache;
    refresh(client, kinds, cache);
}

void WorldView::reset() {
    frame = 0;
    manaDrainRange = harpoonRange = 0;
    gameFlags = 0;
    playing = false;
    selfId = 0;
    playerClass = 0;
    position[0] = position[1] = 0;
    hasPosition = dead = observing = false;
    selfAction = 0;
    team = 0;
    health = maxHealth = mana = maxMana = 0;
    stamina = 100;
    poisoned = false;
    abilityReady.fill(0);
    abilityLevel.fill(0);
    inventory.clear();
    players.clear();
    creatures.clear();
    groundItems.clear();
    mapItems = nullptr;
    flagBases = nullptr;
    obelisks.clear();
    lifts.clear();
    flags.clear();
    carriesFlag = false;
    order = 0;
    orderTarget = 0;
    orderIds.clear();
    spareIds.clear();
    missiles.clear();
    navMap = nullptr;
    magicWalls.clear();
    halfView[0] = 320;
    halfView[1] = 240;
    selfEnchantments = 0;
    spells.clear();
    freeSummonSlots = 4;
    latencyFrames = 0;
    halted = false;
}

void WorldView::refresh(const qor::client::HeadlessClient& client, const ItemKinds& kinds, ClassSpellCache& cache) {
    reset();
    const qor::client::World& world = client.world;
    manaDrainRange = kinds.manaDrainRange;
    harpoonRange = kinds.harpoonRange;
    frame = world.currentFrame;
    gameFlags = world.gameFlags;
    selfId = world.localId;
    playing = client.state == qor::client::ClientState::InGame;
    navMap = &client.navMap;
    for (const auto& [cell, magic] : world.wallMagic)
        magicWalls.emplace_back(cell.first, cell.second);
    halfView[0] = static_cast<float>(client.profile.viewWidth) * 0.5f;
    halfView[1] = static_cast<float>(client.profile.viewHeight) * 0.5f;

    const qor::client::Drawable* self = world.find(selfId);
    if (self) {
        hasPosition = true;
        position[0] = static_cast<float>(self->x);
        position[1] = static_cast<float>(self->y);
        selfAction = self->animState;
        selfEnchantments = self->enchantments;
    } else if (client.localPositionKnown) {
        hasPosition = true;
        position[0] = static_cast<float>(client.localX);
        position[1] = static_cast<float>(client.localY);
    }
    if (auto it = world.players.find(selfId); it != world.players.end()) {
        const qor::client::PlayerInfo& me = it->second;
        playerClass = me.playerClass;
        dead = me.dead || (self && (self->animState == 1 || self->animState == 2));
        observing = me.status & kStatusObserving;
        poisoned = me.status & kStatusPoisoned;
        team = me.team;
        carriesFlag = me.weaponBits & kWeaponFlag;
        latencyFrames = static_cast<float>(me.latency) * 0.5f / 33.333332f;
    }
    health = world.health;
    maxHealth = world.maxHealth;
    mana = world.mana;
    maxMana = world.maxMana;
    if (world.staminaKnown) {
        std::uint32_t n = world.stamina;
        if (frame > world.staminaFrame)
            n += 3 * (frame - world.staminaFrame);
        stamina = static_cast<std::uint8_t>(std::min<std::uint32_t>(n, 100));
    }
    abilityReady = world.abilityReady;
    abilityLevel = world.abilityLevel;

    if (client.things) {
        const qor::things::ThingDb& things = *client.things;
        if (gameFlags & kGameFlagSpellBook) {
            for (const auto& [id, level] : world.spellLevels) {
                const qor::things::SpellRecord* record = things.spell(id);
                if (!record || level == 0)
                    continue;
                KnownSpell spell{id, level, record->manaCost, 0};
                fillSummon(spell, things);
                spells.push_back(spell);
            }
        } else {
            // The host's mask of allowed spells; all zero (none arrived yet)
            // opens every spell of the class.
            const SpellBitmap& bitmap = world.allowedSpells;
            if (cache.things != &things || cache.playerClass != playerClass || cache.bitmap != bitmap) {
                cache.things = &things;
                cache.playerClass = playerClass;
                cache.bitmap = bitmap;
                cache.spells = classSpells(things, playerClass, bitmap);
            }
            spells.assign(cache.spells.begin(), cache.spells.end());
        }
    }
    int used = 0;
    for (const qor::client::CreatureSlot& slot : world.creatures) {
        if (slot.used)
            used += slot.size;
    }
    freeSummonSlots = static_cast<std::uint8_t>(std::max(0, 4 - used));

    for (const auto& [id, item] : world.inventory) {
        const ItemKind& e = kinds.of(item.type);
        HeldItem h;
        h.id = id;
        h.type = item.type;
        h.kind = e.kind;
        h.equipped = item.equipped;
        h.usable = usableBy(e, playerClass);
        h.value = e.value;
        h.slot = e.slot;
        h.greatSwordOrShield = e.greatSwordOrShield;
        h.reach = e.reach;
        h.staminaCost = e.staminaCost;
        h.heavy = e.heavy;
        h.bow = e.bow;
        h.crossbow = e.crossbow;
        h.charges = item.charges;
        h.chargesKnown = item.chargesKnown;
        h.namedStaff = e.namedStaff;
        inventory.push_back(h);
    }

    for (const auto& [id, info] : world.players) {
        if (id == selfId)
            continue;
        SeenUnit& u = players.emplace_back();
        u.id = id;
        u.name = info.name;
        u.team = info.team;
        u.playerClass = info.playerClass;
        u.dead = info.dead;
        u.observing = info.status & kStatusObserving;
        u.poisoned = info.status & kStatusPoisoned;
        u.carriesFlag = info.weaponBits & kWeaponFlag;
        if (const qor::client::Drawable* d = world.find(id)) {
            u.hasPosition = true;
            u.x = static_cast<float>(d->x);
            u.y = static_cast<float>(d->y);
            u.hidden = hiddenUnit(*d, selfEnchantments);
            u.dead = u.dead || d->animState == 1 || d->animState == 2;
            u.action = d->animState;
            u.enchantments = d->enchantments;
        }
    }

    auto ownSummon = [&](std::uint16_t id) {
        for (const qor::client::CreatureSlot& slot : world.creatures) {
            if (slot.used && slot.id == id)
                return true;
        }
        return false;
    };
    auto carried = [&](std::uint16_t id) { return world.inventory.count(id) != 0; };
    for (const auto& [id, d] : world.drawables) {
        const ItemKind& e = kinds.of(d.type);
        const float x = static_cast<float>(d.x), y = static_cast<float>(d.y);
        if (e.flag && d.enabled) {
            std::uint32_t flagTeam = teamOf(world, id);
            if (flagTeam == 0 && d.modifierKnown) {
                if (std::uint8_t colour = kinds.teamColour[d.modifier & 0xFF]) {
                    for (const auto& [number, info] : world.teams) {
                        if (info.colour == colour) {
                            flagTeam = number;
                            break;
                        }
                    }
                }
            }
            flags.push_back({static_cast<std::int32_t>(flagTeam), x, y});
            continue;
        }
        if (e.creature && d.enabled && !world.friends.count(id) && !ownSummon(id)) {
            SeenUnit u;
            u.id = id;
            u.hasPosition = true;
            u.x = x;
            u.y = y;
            u.team = teamOf(world, id);
            u.dead = d.animState == 9 || d.animState == 10;
            u.enchantments = d.enchantments;
            u.hidden = hiddenUnit(d, selfEnchantments);
            u.poisoned = d.poison != 0;
            u.isCreature = true;
            u.type = d.type;
            if (u.team != team || team == 0)
                creatures.push_back(std::move(u));
            continue;
        }
        if (e.missile) {
            missiles.push_back({id, d.type, x, y});
        } else if (e.kind != 0 && d.enabled && !carried(id)) {
            groundItems.push_back({id, d.type, e.kind, x, y, usableBy(e, playerClass), e.value, e.slot});
        }
    }
}

} // namespace qor::bot

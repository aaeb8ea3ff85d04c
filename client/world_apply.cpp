#include "client/message_bytes.h"
#include "client/world.h"

#include "qor/net/message_table.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <cmath>

namespace qor::client {

namespace {

constexpr std::uint16_t kSoundSentryRay = 297, kSoundFlagPickup = 303, kSoundFlagDrop = 304, kSoundFlagRespawn = 305,
                        kSoundFlagCapture = 306, kSoundGameOver = 309, kSoundServerOptionsChange = 310,
                        kSoundPlayerEliminated = 312, kSoundCageAppears = 801, kSoundCageHides = 802;

OutfitPiece pieceOf(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

} // namespace

void World::resetMap(const std::uint8_t* m, std::size_t n, std::uint32_t frame) {
    const MessageBytes b{m, n};
    mapName = b.text8(1, 32);
    mapCrc = b.u32(33);
    drawables.clear();
    fading.clear();
    pending.clear();
    destroyedWalls.clear();
    openWalls.clear();
    closedWalls.clear();
    wallMagic.clear();
    doorAngles.clear();
    goneStatics.clear();
    ++goneChanges;
    tagged.clear();
    bubbles.clear();
    healthDeltas.clear();
    flagStatus.clear();
    ++wallChanges;
    gameOver = false;
    for (auto& [id, player] : players)
        player.dead = false;
    mapStartFrame = frame;
    guiSettingsSeen = false;
}

void World::apply(const std::uint8_t* m, std::size_t n, std::uint32_t frame) {
    if (n == 0)
        return;
    const std::uint8_t code = m[0];
    // A fixed-length kind shorter than its table length carries nothing.
    const std::uint16_t tableSize = qor::net::messageInfo(code).sizeToClient;
    if (tableSize != 0 && tableSize != qor::net::kVariableSize && n < tableSize)
        return;
    currentFrame = frame;
    newestFrame = std::max(newestFrame, frame);
    sweepFading(frame);
    const MessageBytes b{m, n};
    if (code >= 0x7C && code <= 0xA3) {
        pushFx(m, n, frame);
        if (code == 0x95 && n > 8)
            sentryRaySound(b.u16(5), b.u16(7));
        return;
    }
    const std::uint16_t id1 = b.u16(1);
    const bool local = localId != 0 && id1 == localId;
    switch (code) {
        case 0x2B:
            resetMap(m, n, frame);
            break;
        case 0x2C:
            localId = id1;
            guiSettingsSeen = false;
            break;
        case 0x2D: {
            PlayerInfo& p = players[id1];
            p.id = id1;
            p.name = b.text16(3, 25);
            p.playerClass = b.u8(69);
            p.female = b.u8(70) != 0;
            std::copy_n(m + 71, 15, p.look.begin());
            std::copy_n(m + 86, 5, p.clothes.begin());
            p.lessons = static_cast<std::int16_t>(b.u16(100));
            p.armourBits = b.u32(104);
            p.weaponBits = b.u32(108);
            p.status = b.u32(112);
            p.account = b.text8(119, 10);
            break;
        }
        case 0x2E:
            players.erase(id1);
            for (auto& [t, team] : teams)
                team.members.erase(id1);
            break;
        case 0x2F:
        case 0x30:
        case 0xC3:
        case 0xB5:
            applyObjectReport(m, n, frame);
            break;
        case 0x31:
            removeDrawable(id1, false);
            // A fixed object of the map, by its map number: drawn from the
            // map until now.
            if ((id1 & 0x8000) && goneStatics.insert(id1 & 0x7FFFu).second) {
                doorAngles.erase(id1);
                ++goneChanges;
            }
            break;
        case 0x32:
            removeDrawable(id1, true);
            break;
        case 0x33:
            hideInShadows(id1, frame);
            break;
        case 0xEA:
            if (gameFlags & 0x2000)
                forgetOlderThan(b.u32(1));
            break;
        case 0x34:
            friends.insert(id1);
            break;
        case 0x35:
            friends.erase(id1);
            break;
        case 0x36:
            friends.clear();
            break;
        case 0x37:
        case 0x38:
        case 0x39:
        case 0x6B:
        case 0x41:
        case 0x5A:
        case 0x65:
        case 0x5E:
        case 0x5F:
        case 0x5C:
        case 0x5D:
        case 0xB3:
        case 0xB4:
        case 0xB2:
        case 0xDA:
        case 0xD2:
            applyAttribute(m, n, frame);
            break;
        case 0x67:
            if (auto it = inventory.find(id1); it != inventory.end()) {
                const std::uint32_t v = b.u32(3);
                it->second.modifiers = pieceOf(v);
            }
            applyAttribute(m, n, frame);
            break;
        case 0x3A:
            destroyedWalls.insert(id1);
            ++wallChanges;
            break;
        case 0x3B:
            openWalls.insert(id1);
            closedWalls.erase(id1);
            ++wallChanges;
            break;
        case 0x3C:
            openWalls.erase(id1);
            closedWalls.insert(id1);
            ++wallChanges;
            break;
        case 0x3D:
            wallMagic[{b.u8(4), b.u8(5)}] = {b.u16(1), b.u8(3)};
            ++wallChanges;
            break;
        case 0x3E:
            wallMagic.erase({b.u8(1), b.u8(2)});
            ++wallChanges;
            break;
        case 0x42:
            if (n > 4) {
                std::erase_if(healthDeltas, [&](const HealthDelta& d) { return currentFrame - d.frame > 30; });
                healthDeltas.push_back({b.u16(1), static_cast<std::int16_t>(b.u16(3)), frame});
            }
            break;
        case 0x43:
            health = id1;
            break;
        case 0x44:
            if (auto it = inventory.find(id1); it != inventory.end()) {
                it->second.durability = b.u16(3);
                it->second.maxDurability = b.u16(5);
                it->second.durabilityKnown = it->second.maxDurabilityKnown = true;
            }
            break;
        case 0x45:
            if (local)
                mana = b.u16(3);
            break;
        case 0x47:
            stamina = b.u8(1);
            staminaFrame = frame;
            staminaKnown = true;
            break;
        case 0x48:
            if (local) {
                maxHealth = b.u16(3);
                maxMana = b.u16(5);
                carryCapacity = b.u16(7);
                speed = b.u16(9);
                strength = b.u16(11);
                level = b.u8(13);
            }
            break;
        case 0x49:
            armourValue = b.u32(1);
            break;
        case 0x4A:
            gold = b.u32(1);
            break;
        case 0x4B:
        case 0x4C: {
            InventoryItem& item = inventory[id1];
            item.id = id1;
            item.type = b.u16(3);
            item.order = ++pickupCount;
            if (code == 0x4C)
                item.modifiers = {b.u8(5), b.u8(6), b.u8(7), b.u8(8)};
            // A carried item is off the floor: the host sends nothing more
            // about the object it was there, so the replica lets it go here.
            removeDrawable(id1, true);
            break;
        }
        case 0x4D:
            inventory.erase(id1);
            break;
        case 0x4E:
            if (auto it = players.find(id1); it != players.end()) {
                it->second.lessons = b.i32(3);
                it->second.deaths = b.i32(7);
                if ((gameFlags & 0x400) && it->second.deaths >= static_cast<std::int32_t>(eliminationLimit))
                    pushSound(kSoundPlayerEliminated);
            }
            break;
        case 0x4F:
        case 0x50:
        case 0x51:
        case 0x52:
        case 0x53:
        case 0x54:
            applyEquipment(m, n);
            break;
        case 0x55:
            if (auto it = players.find(id1); it != players.end())
                it->second.treasure = b.u16(3);
            break;
        case 0x56:
        case 0x57:
        case 0x59:
        case 0x58: {
            const char* prefix = code == 0x58 ? "player " : "team ";
            winnerText = id1 == 0 ? std::string("tie") : prefix + std::to_string(id1);
            noteGameOver(m, n);
            break;
        }
        case 0x5B:
            itemEnchantment = b.u8(1);
            break;
        case 0x60:
        case 0x61:
            if (auto it = inventory.find(id1); it != inventory.end())
                it->second.equipped = code == 0x60;
            break;
        case 0x64:
            if (auto it = inventory.find(id1); it != inventory.end()) {
                it->second.charges = b.u8(3);
                it->second.maxCharges = b.u8(4);
                it->second.chargesKnown = it->second.maxChargesKnown = true;
            }
            break;
        case 0x66:
            playerStatus = b.u32(1);
            break;
        case 0x69:
            if (n >= 21) {
                const std::uint16_t k = id1 & 0x7FFF;
                if (!npcs.contains(k) && npcs.size() >= kMaxNpcs)
                    break;
                NpcLook& look = npcs[k];
                look = NpcLook{};
                std::copy_n(m + 3, 18, look.colours.begin());
                look.poison = id1 >> 15;
            }
            break;
        case 0x6A:
            if (auto it = players.find(id1); it != players.end())
                it->second.status = b.u32(3) & 0x423;
            break;
        case 0x6C:
        case 0x6D:
        case 0xDB:
        case 0xDC:
            applyCreature(m, n);
            break;
        case 0x6E:
            experience = b.u32(1);
            break;
        case 0x6F:
            setSpellLevel(b.u8(1), b.u8(2));
            pushAward({frame, AwardEvent::SpellAwarded, b.u8(1), static_cast<std::uint8_t>((b.u8(3) & 0x7F) != 0),
                       static_cast<std::uint8_t>(b.u8(3) >> 7)});
            break;
        case 0x70:
            pushEvent({frame, WorldEvent::SpellStart, static_cast<std::uint16_t>(n == 1 ? 0 : b.u8(1)), 0, 0});
            break;
        case 0x71:
            inventoryLoaded = true;
            break;
        case 0xA6:
        case 0xA7: {
            const std::uint16_t w = b.u16(2);
            pushEvent({frame, static_cast<std::uint8_t>(code == 0xA6 ? WorldEvent::Audio : WorldEvent::PlayerAudio),
                       static_cast<std::uint16_t>(w & 0x3FF), static_cast<std::uint8_t>((w >> 10) * 2), b.u8(1)});
            break;
        }
        case 0xA8:
            applyText(m, n, frame);
            break;
        case 0xCA:
            if (id1 == 0xDEAD)
                bubbles.clear();
            else
                bubbles.erase(id1);
            break;
        case 0xA9:
            informSound(m, n);
            break;
        case 0xAF:
        case 0xB0:
        case 0xB1:
            applySettings(m, n);
            break;
        case 0xC4:
            applyTeam(m, n);
            break;
        case 0xC9:
            applyTrade(m, n);
            break;
        case 0xD0:
            applyDialog(m, n);
            break;
        case 0xF0:
            applyQuest(m, n, frame);
            break;
        case 0xCD: {
            const std::uint8_t a = b.u8(1);
            if (a < 1 || a > 5)
                break;
            const std::uint8_t v = b.u8(2) & 0x7F;
            if (v != abilityLevel[a]) {
                abilityLevel[a] = v;
                if (v != 0) {
                    const auto top = static_cast<std::uint8_t>(b.u8(2) >> 7);
                    pushAward({frame, AwardEvent::AbilityAwarded, a, top, top});
                }
            }
            break;
        }
        case 0xCE: {
            const std::uint8_t a = b.u8(1);
            if (a > 5)
                break;
            abilityReady[a] = b.u8(2) != 0;
            abilityUnavailableSince[a] = abilityReady[a] ? 0 : frame;
            break;
        }
        case 0xCF: {
            const std::uint8_t a = b.u8(1);
            if (a > 7)
                break;
            if (b.u8(2) != 0)
                activeAbilities |= static_cast<std::uint8_t>(1u << a);
            else
                activeAbilities &= static_cast<std::uint8_t>(~(1u << a));
            break;
        }
        case 0xD1: {
            const std::uint8_t e = b.u8(1);
            guideEntries.insert(e);
            if (e == 24)
                guideEntries.insert({7, 8, 25, 26});
            pushAward({frame, AwardEvent::GuideAwarded, e, static_cast<std::uint8_t>((b.u8(2) & 0x7F) != 0), 0});
            break;
        }
        case 0xD3:
            timerRunning = b.u32(1) != 0;
            timerValue = b.u32(5);
            timerFrame = frame;
            break;
        case 0xD5:
            applyJournal(m, n);
            break;
        case 0xD7:
            if (auto it = players.find(id1); it != players.end())
                it->second.latency = b.u16(3);
            break;
        case 0xD8: {
            const std::uint8_t team = b.u8(2), state = b.u8(1);
            flagStatus[team] = {state, b.u8(3), static_cast<std::uint16_t>(state == 1 ? b.u16(4) : 0)};
            if (team >= 1 && team <= 16)
                flagState[team - 1] = state;
            break;
        }
        case 0xD9:
            ballState = b.u8(1);
            ballHolder = (ballState == 2 || ballState == 4) ? b.u16(2) : 0;
            break;
        case 0xDD: {
            const std::uint16_t h = b.u16(3), mh = b.u16(5);
            if (local) {
                health = h;
                maxHealth = mh;
            }
            if (Drawable* d = findMutable(id1)) {
                d->health = h;
                d->maxHealth = mh;
                d->healthKnown = d->maxHealthKnown = true;
            }
            if (auto it = monitored.find(id1 & 0x7FFF); it != monitored.end() && !local) {
                it->second.health = h;
                it->second.maxHealth = mh;
            }
            break;
        }
        case 0xDE:
            if (local) {
                mana = b.u16(3);
                maxMana = b.u16(5);
            }
            break;
        case 0xE0:
            secondaryWeapon = id1;
            break;
        case 0xE1:
            lastQuiver = id1;
            break;
        case 0xE2:
            infoBook[id1 & 0x7FFF] = b.u8(3);
            break;
        case 0xE5:
            pushEvent({frame, WorldEvent::Music, b.u8(1), b.u8(2), 0});
            break;
        case 0xE6:
            pushEvent({frame, WorldEvent::MusicPush, 0, 0, 0});
            break;
        case 0xE7:
            pushEvent({frame, WorldEvent::MusicPop, 0, 0, 0});
            break;
        case 0xE8:
            if (auto it = players.find(id1); it != players.end()) {
                PlayerInfo& p = it->second;
                p.dead = true;
                if (!(gameFlags & 0x1000)) {
                    p.weaponBits = 0;
                    p.weapons.clear();
                    p.armourBits &= 0xC0D;
                    std::erase_if(p.armour, [](const auto& e) { return (e.first & 0xC0D) == 0; });
                }
            }
            break;
        case 0xE9:
            if (auto it = players.find(id1); it != players.end()) {
                it->second.dead = false;
                if (b.u8(8) & 0x01)
                    dressDefaultOutfit(it->second, b.u8(7));
            }
            if (local && (gameFlags & 0x2000))
                forgetOlderThan(b.u32(3));
            break;
        case 0xEB: {
            const std::uint8_t a = b.u8(1);
            for (std::uint8_t i = 0; i <= 5; ++i)
                if (a == 6 || a == i) {
                    abilityReady[i] = 1;
                    abilityUnavailableSince[i] = 0;
                }
            break;
        }
        case 0xEC:
            rate = b.u8(1);
            break;
        case 0xED:
            creatureCommand = b.u8(1);
            break;
        case 0xEF:
            for (int i = 0; i < 4; ++i)
                statMultipliers[i] = b.f32(1 + 4 * i);
            break;
        default:
            break;
    }
}

void World::applyAttribute(const std::uint8_t* m, std::size_t n, std::uint32_t) {
    const MessageBytes b{m, n};
    const std::uint8_t code = m[0];
    const std::uint16_t id = b.u16(1);
    Drawable* d = findMutable(id);
    const bool top = (id & 0x8000) != 0;
    TaggedState* t = top ? &tagged[id & 0x7FFF] : nullptr;
    const auto pend = [&]() -> PendingAttributes* { return (!d && !top) ? &pendingFor(id) : nullptr; };
    switch (code) {
        case 0x37:
        case 0x38: {
            const bool on = code == 0x37;
            if (d)
                d->enabled = on;
            if (t) {
                t->enabled = on;
                t->enabledKnown = true;
            }
            if (auto* p = pend())
                p->enabled = on;
            break;
        }
        case 0x39:
        case 0x6B: {
            const std::uint8_t f = code == 0x39 ? b.u8(3) : static_cast<std::uint8_t>(b.u32(3));
            if (d) {
                d->frame = f;
                d->frameKnown = true;
            }
            if (t) {
                t->frame = f;
                t->frameKnown = true;
            }
            break;
        }
        case 0x41:
            if (d) {
                d->health = static_cast<std::uint16_t>(b.u8(3) * 2);
                d->healthKnown = true;
            }
            if (auto it = monitored.find(id & 0x7FFF); it != monitored.end())
                it->second.health = static_cast<std::uint16_t>(b.u8(3) * 2);
            break;
        case 0x5A:
            if (d)
                d->enchantments = b.u32(3);
            else
                pendingFor(id).enchantments = b.u32(3);
            break;
        case 0x65:
            if (d)
                d->xStatus = b.u32(3);
            if (t) {
                t->xStatus = b.u32(3);
                t->xStatusKnown = true;
            }
            if (auto* p = pend())
                p->xStatus = b.u32(3);
            break;
        case 0x67:
            if (d) {
                d->modifier = b.u32(3);
                d->modifierKnown = true;
            }
            if (auto* p = pend())
                p->modifier = b.u32(3);
            break;
        case 0x5E:
            if (d)
                d->z = b.u8(3);
            break;
        case 0x5F:
            if (d)
                d->z = -static_cast<std::int32_t>(b.u8(3));
            break;
        case 0x5C: {
            const std::array<std::uint8_t, 3> c{b.u8(3), b.u8(4), b.u8(5)};
            if (d) {
                d->lightColour = c;
                d->lightColourKnown = true;
            }
            if (t) {
                t->lightColour = c;
                t->lightColourKnown = true;
            }
            break;
        }
        case 0x5D:
            if (d) {
                d->lightIntensity = b.f32(3);
                d->lightIntensityKnown = true;
            }
            if (t) {
                t->lightIntensity = b.f32(3);
                t->lightIntensityKnown = true;
            }
            break;
        case 0xB3:
        case 0xB4: {
            const std::uint8_t c = b.u8(3);
            std::uint8_t f = 0;
            float light = 0;
            if (code == 0xB3) {
                f = c < 50 ? static_cast<std::uint8_t>(8 * c / 50) : 7;
                light = static_cast<float>(80 * c / 50);
            } else {
                f = c;
                light = c != 0 ? 41.958f : 0.0f;
            }
            if (d) {
                d->stateByte = c;
                d->stateByteKnown = true;
                d->frame = f;
                d->frameKnown = true;
                d->lightIntensity = light;
                d->lightIntensityKnown = true;
            }
            if (t) {
                t->frame = f;
                t->frameKnown = true;
                t->lightIntensity = light;
                t->lightIntensityKnown = true;
                if (code == 0xB3) {
                    t->obeliskCharge = static_cast<std::uint16_t>(80 * c / 50);
                    t->obeliskChargeKnown = true;
                }
            }
            break;
        }
        case 0xB2:
            if (d) {
                d->stateByte = b.u8(3);
                d->stateByteKnown = true;
            }
            doorAngles[id] = b.u8(3);
            break;
        case 0xDA:
            if (d)
                d->poison = b.u8(3);
            if (auto it = monitored.find(id & 0x7FFF); it != monitored.end())
                it->second.poison = b.u8(3);
            if (auto it = npcs.find(id & 0x7FFF); it != npcs.end())
                it->second.poison = b.u8(3);
            break;
        case 0xD2: {
            const std::uint8_t bits = b.u8(6);
            if (b.u8(5) == 1) {
                if (!d) {
                    d = &drawables[id];
                    d->id = id;
                    d->type = b.u16(3);
                }
                d->interest |= bits;
            } else if (d) {
                d->interest &= static_cast<std::uint8_t>(~bits);
            }
            break;
        }
        default:
            break;
    }
}

void World::applyEquipment(const std::uint8_t* m, std::size_t n) {
    const MessageBytes b{m, n};
    const std::uint8_t code = m[0];
    const std::uint16_t id = b.u16(1);
    const std::uint16_t k = id & 0x7FFF;
    const std::uint32_t mask = b.u32(3);
    const bool weapon = code == 0x50 || code == 0x51 || code == 0x54;
    if (code == 0x53 || code == 0x54) {
        if (auto it = players.find(k); it != players.end()) {
            auto& bits = weapon ? it->second.weaponBits : it->second.armourBits;
            auto& pieces = weapon ? it->second.weapons : it->second.armour;
            bits &= ~mask;
            std::erase_if(pieces, [&](const auto& e) { return (e.first & mask) != 0; });
        }
        if (Drawable* d = findMutable(k))
            (weapon ? d->weaponBits : d->armourBits) &= ~mask;
        return;
    }
    const std::uint32_t value = (code == 0x51 || code == 0x52) ? b.u32(7) : 0xFFFFFFFFu;
    if (id & 0x8000) {
        if (auto it = players.find(k); it != players.end()) {
            (weapon ? it->second.weaponBits : it->second.armourBits) |= mask;
            auto& pieces = weapon ? it->second.weapons : it->second.armour;
            for (int bit = 0; bit < 32; ++bit)
                if (mask & (1u << bit))
                    pieces[1u << bit] = pieceOf(value);
        }
    } else if (auto it = npcs.find(k); it != npcs.end()) {
        (weapon ? it->second.weaponBits : it->second.armourBits) |= mask;
        (weapon ? it->second.weapons : it->second.armour).try_emplace(mask, value);
    }
    if (Drawable* d = findMutable(k))
        (weapon ? d->weaponBits : d->armourBits) |= mask;
}

std::uint8_t World::creatureSize(std::uint16_t type) const {
    if (type == 0 || !things || type > things->types.size())
        return 4;
    const std::string_view sub = things->types[type - 1].field("SUBCLASS").value_or(std::string_view{});
    if (sub.find("SMALL_MONSTER") != std::string_view::npos)
        return 1;
    if (sub.find("MEDIUM_MONSTER") != std::string_view::npos)
        return 2;
    return 4;
}

void World::layOutCreatures() {
    creatureGrid.fill(-1);
    static constexpr std::array<std::pair<int, int>, 4> candidates{{{0, 0}, {0, 1}, {1, 0}, {1, 1}}};
    for (const std::uint8_t size : {1, 2, 4}) {
        for (std::size_t s = 0; s < creatures.size(); ++s) {
            CreatureSlot& slot = creatures[s];
            if (!slot.used || slot.size != size)
                continue;
            for (std::size_t c = 0; c < candidates.size(); ++c) {
                if ((size == 2 && c != 0 && c != 2) || (size == 4 && c != 0))
                    continue;
                slot.row = candidates[c].first;
                slot.column = candidates[c].second;
                std::vector<int> cells;
                const int first = slot.row * 2 + slot.column;
                if (size == 1)
                    cells = {first};
                else if (size == 2)
                    cells = {first, first + 1};
                else
                    cells = {0, 1, 2, 3};
                if (std::all_of(cells.begin(), cells.end(), [&](int cell) { return creatureGrid[cell] == -1; })) {
                    for (const int cell : cells)
                        creatureGrid[cell] = static_cast<std::int32_t>(s);
                    break;
                }
            }
        }
    }
}

void World::applyCreature(const std::uint8_t* m, std::size_t n) {
    const MessageBytes b{m, n};
    const std::uint16_t raw = b.u16(1);
    const std::uint16_t id = raw & 0x7FFF;
    const auto markOwn = [&](std::uint16_t did, std::uint16_t type, bool own) {
        Drawable* d = findMutable(did);
        if (!d && own) {
            d = &drawables[did];
            d->id = did;
            d->type = type;
        }
        if (d)
            d->ownCreature = own;
    };
    switch (m[0]) {
        case 0x6C: {
            const std::uint16_t rawType = b.u16(3);
            const std::uint16_t type = rawType & 0x7FFF;
            const bool anyUsed = std::any_of(creatures.begin(), creatures.end(), [](auto& s) { return s.used; });
            const bool already = std::any_of(creatures.begin(), creatures.end(),
                                             [&](auto& s) { return s.used && s.id == id && s.type == type; });
            auto freeSlot = std::find_if(creatures.begin(), creatures.end(), [](auto& s) { return !s.used; });
            if (freeSlot != creatures.end() && !already) {
                *freeSlot = {id, type, creatureSize(type), 0, 0, true};
                layOutCreatures();
                if (!anyUsed && !(rawType & 0x8000))
                    pushSound(kSoundCageAppears);
            }
            markOwn(id, type, true);
            monitored.try_emplace(id);
            break;
        }
        case 0x6D: {
            auto slot = std::find_if(creatures.begin(), creatures.end(), [&](auto& s) { return s.used && s.id == id; });
            if (slot != creatures.end()) {
                slot->used = false;
                layOutCreatures();
                const bool anyUsed = std::any_of(creatures.begin(), creatures.end(), [](auto& s) { return s.used; });
                if (!anyUsed && !(raw & 0x8000))
                    pushSound(kSoundCageHides);
            }
            monitored.erase(id);
            markOwn(raw, 0, false);
            break;
        }
        case 0xDB:
            markOwn(raw, b.u16(3), true);
            monitored.try_emplace(id);
            break;
        case 0xDC:
            markOwn(raw, 0, false);
            monitored.erase(id);
            break;
        default:
            break;
    }
}

void World::applySettings(const std::uint8_t* m, std::size_t n) {
    const MessageBytes b{m, n};
    auto& block0 = guiSettings[0];
    if (m[0] == 0xAF) {
        settingsChanged = eliminationLimit != b.u8(18) || timeLimit != b.u8(19);
        const std::uint32_t flags = b.u32(9);
        const bool wasCtf = (gameFlags & 0x20) != 0, isCtf = (flags & 0x20) != 0;
        if (wasCtf && !isCtf) {
            ctfState[0] = 0;
        } else if (!wasCtf && isCtf) {
            ctfState = {1, 2};
            flagState.fill(0);
        } else if (!wasCtf && !isCtf) {
            ctfState[0] = 0;
        }
        gameFlags = flags;
        settingsByte = b.u8(17);
        eliminationLimit = b.u8(18);
        timeLimit = b.u8(19);
        block0[54] = b.u8(18);
        block0[55] = 0;
        block0[56] = b.u8(19);
        if (!(b.u8(9) & 0x80)) {
            block0[52] = b.u8(9);
            block0[53] = b.u8(10);
        }
        return;
    }
    if (m[0] == 0xB0) {
        serverName = b.text8(1, 16);
        std::array<std::uint8_t, 16> blockA{};
        std::copy_n(m + 17, 16, blockA.begin());
        if (blockA != settingsBlockA || b.u32(33) != settingsWordA || b.u64(37) != settingsWordB)
            settingsChanged = true;
        settingsBlockA = blockA;
        settingsWordA = b.u32(33);
        settingsWordB = b.u64(37);
        // Bytes 17 to 36 are the host's mask of the spells it allows.
        std::copy_n(m + 17, allowedSpells.size(), allowedSpells.begin());
        std::fill(block0.begin() + 9, block0.begin() + 24, 0);
        for (int i = 0; i < 15 && m[1 + i] != 0; ++i)
            block0[9 + i] = m[1 + i];
        std::copy_n(m + 17, 16, block0.begin() + 24);
        std::copy_n(m + 33, 4, block0.begin() + 40);
        std::copy_n(m + 37, 8, block0.begin() + 44);
        if (settingsChanged && settingsSeen)
            pushSound(kSoundServerOptionsChange);
        settingsSeen = true;
        return;
    }
    const std::uint8_t which = b.u8(1);
    if (which <= 1)
        std::copy_n(m + 2, 58, guiSettings[which].begin());
    if (!guiSettingsSeen) {
        if (which == 1) {
            block0 = guiSettings[1];
            const MessageBytes g{block0.data(), block0.size()};
            serverName = g.text8(9, 15);
            eliminationLimit = g.u16(54);
            timeLimit = g.u8(56);
        }
        guiSettingsSeen = true;
    }
}

void World::noteGameOver(const std::uint8_t* m, std::size_t n) {
    const MessageBytes b{m, n};
    if (n <= 7 || !(mapStartFrame < b.u32(4)))
        return;
    pushSound(kSoundGameOver);
    gameOver = true;
    winnerKind = m[0];
    winnerId = b.u16(1) & 0x7FFF;
    winnerFlag = b.u8(3) == 1;
    ++gameOverCount;
}

void World::informSound(const std::uint8_t* m, std::size_t n) {
    if (n < 6)
        return;
    const MessageBytes b{m, n};
    const std::uint8_t k = b.u8(1);
    if (players.contains(b.u16(2))) {
        switch (k) {
            case 5:
                pushSound(kSoundFlagCapture);
                break;
            case 6:
                pushSound(kSoundFlagPickup);
                break;
            case 7:
                pushSound(kSoundFlagDrop);
                break;
            case 4:
            case 8:
                pushSound(kSoundFlagRespawn);
                break;
            default:
                break;
        }
    } else if (k == 8) {
        pushSound(kSoundFlagRespawn);
    }
}

void World::sentryRaySound(std::int32_t x, std::int32_t y) {
    soundRandom = soundRandom * 1103515245u + 12345u;
    if (((soundRandom >> 16) % 101) > 24)
        return;
    const Drawable* me = localId != 0 ? find(localId) : nullptr;
    if (!me)
        return;
    const double dx = static_cast<double>(x) - me->x, dy = static_cast<double>(y) - me->y;
    const auto d = static_cast<std::int64_t>(std::sqrt(dx * dx + dy * dy));
    if (d < 600)
        pushSound(kSoundSentryRay, static_cast<std::uint8_t>((600 - d) / 6));
}

void World::setSpellLevel(std::uint8_t spell, std::uint8_t lvl) {
    spellLevels[spell] = lvl;
    if (!things)
        return;
    const auto* record = things->spell(spell);
    if (!record)
        return;
    static constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 3> families{
        {{0x1000, 0x2000}, {0x4000, 0x8000}, {0x10000, 0x20000}}};
    for (const auto& [head, member] : families) {
        if (!(record->flags & head))
            continue;
        for (std::uint32_t s = 1; s <= 136; ++s)
            if (const auto* other = things->spell(s); other && (other->flags & member))
                spellLevels[static_cast<std::uint8_t>(s)] = lvl;
        return;
    }
}

void World::dressDefaultOutfit(PlayerInfo& p, std::uint8_t flags) {
    p.armour.clear();
    p.weapons.clear();
    p.armourBits = p.weaponBits = 0;
    const auto colour = [&](int choice) -> std::uint8_t {
        if (!outfitColourOffset)
            return 255;
        return static_cast<std::uint8_t>(*outfitColourOffset + p.clothes[choice - 1]);
    };
    const auto armour = [&](std::uint32_t bit, OutfitPiece piece) {
        p.armourBits |= bit;
        p.armour[bit] = piece;
    };
    const auto weapon = [&](std::uint32_t bit, OutfitPiece piece) {
        p.weaponBits |= bit;
        p.weapons[bit] = piece;
    };
    const OutfitPiece none{255, 255, 255, 255};
    const bool solo = gameFlags & 0x800, quest = gameFlags & 0x1000;
    const auto [w0, w1, w2] = defaultWeaponColours;
    if ((p.playerClass != 0 || solo) && (flags & 0x01))
        armour(armour_kind::StreetShirt, {255, colour(2), colour(3), 255});
    if (flags & 0x02)
        armour(armour_kind::StreetPants, {255, colour(1), 255, 255});
    if (flags & 0x04)
        armour(armour_kind::StreetSneakers, {colour(5), colour(4), 255, 255});
    switch (p.playerClass) {
        case 0:
            if (solo && (flags & 0x20))
                weapon(weapon_kind::Sword, {w1, 255, 255, 255});
            else if (!solo && quest)
                weapon(weapon_kind::Sword, none);
            else if (!solo && !quest) {
                if (flags & 0x40)
                    weapon(weapon_kind::Longsword, none);
                if (flags & 0x80)
                    armour(armour_kind::WoodenShield, none);
            }
            break;
        case 1:
            if (solo && (flags & 0x08))
                weapon(weapon_kind::StaffWooden, {w0, 255, 255, 255});
            else if (!solo && quest)
                weapon(weapon_kind::SulphorousFlareWand, {255, 255, w2, 255});
            else if (!solo && !quest && (flags & 0x10))
                armour(armour_kind::WizardRobe, none);
            break;
        case 2:
            if (solo && (flags & 0x08))
                weapon(weapon_kind::StaffWooden, {w0, 255, 255, 255});
            else if (!solo && quest)
                weapon(weapon_kind::Bow, none);
            break;
        default:
            break;
    }
}

} // namespace qor::client

#include "server/items/books_signs.h"
#include "server/items/item_rules.h"

#include "server/combat/damage.h"
#include "server/items/inventory.h"
#include "server/players/awards.h"
#include "server/world/fight.h"
#include "server/world/server_object.h"
#include "server/world/world.h"
#include "server/world/world_seams.h"

#include "qor/things/spells.h"
#include "qor/things/thing_db.h"

#include <array>
#include <random>

namespace qor::server {

using namespace object_class;
using namespace object_flag;

namespace {

constexpr std::size_t kMaxKeySize = 48;
constexpr std::uint32_t kSignRest = 90; // frames before a sign speaks again
constexpr std::uint8_t kInformWarpWait = 21;
constexpr std::uint32_t kLastSpell = 136;
constexpr std::uint8_t kWarrior = 0, kWizard = 1, kConjurer = 2;
constexpr std::uint32_t kBothClasses = 0x1000000, kWizardSpell = 0x2000000, kConjurerSpell = 0x4000000;

struct OblivionPiece {
    std::uint32_t subclass;
    std::string_view key;
    std::string_view sound;
};
constexpr std::array<OblivionPiece, 4> kOblivionPieces{{
    {1u << 23, "weapon.c:PickupHalberdOblivion", "StaffOblivionAchieve1"},
    {1u << 24, "weapon.c:PickupHeartOblivion", "StaffOblivionAchieve2"},
    {1u << 25, "weapon.c:PickupWierdlingOblivion", "StaffOblivionAchieve3"},
    {1u << 26, "weapon.c:PickupOrbOblivion", "StaffOblivionAchieve4"},
}};

bool isPlayerWithRecord(const ServerObject& o) {
    return o.hasClass(PLAYER) && o.playerData;
}

bool learnsAtOnce(const World& w) {
    return (w.flags & (world_flag::Solo | world_flag::Quest)) != 0;
}

// The quest stage a warp sign reports: up to the next of 5, 10, 15 and 20.
std::uint32_t warpStage(std::uint32_t stage) {
    if (stage >= 20)
        return stage;
    return (stage + 4) / 5 * 5 + (stage == 0 ? 5 : 0);
}

bool classKnowsSpell(const Items& items, const PlayerData& pd, std::uint32_t spell) {
    if (pd.allClasses)
        return true;
    if (pd.characterClass != kWizard && pd.characterClass != kConjurer)
        return false;
    const qor::things::SpellRecord* record = items.things != nullptr ? items.things->spell(spell) : nullptr;
    if (record == nullptr)
        return false;
    const std::uint32_t own = pd.characterClass == kWizard ? kWizardSpell : kConjurerSpell;
    return (record->flags & (kBothClasses | own)) != 0;
}

void spellReward(const Items& items, ServerObject& user, ServerObject& item) {
    World& w = *items.world;
    const PlayerData& pd = *user.playerData;
    const std::uint32_t spell = item.rewardId;
    if (!classKnowsSpell(items, pd, spell)) {
        informKeyTo(w, user, "use.c:SpellRewardClassFail", 0);
        noCanDo(w, user);
        return;
    }
    if (!ownLevelRules(w)) {
        const bool first = learnsAtOnce(w) && spell <= kLastSpell && pd.spellLevels[spell] == 0;
        if (w.seams->player->grantSpell(w, user, spell, 1, first, 0)) {
            removeItem(items, item);
            return;
        }
    }
    noCanDo(w, user);
}

void abilityReward(const Items& items, ServerObject& user, ServerObject& item) {
    World& w = *items.world;
    const PlayerData& pd = *user.playerData;
    const std::uint32_t ability = item.rewardId;
    if (!pd.allClasses && pd.characterClass != kWarrior) {
        informKeyTo(w, user, "pickup.c:ObjectEquipClassFail", 0);
        noCanDo(w, user);
        return;
    }
    if (!ownLevelRules(w)) {
        bool first = false;
        if (learnsAtOnce(w) && ability < 6)
            first = (pd.allClasses ? pd.allClassAbilities[ability] : pd.spellLevels[ability]) == 0;
        if (w.giveAbility(user, ability, first)) {
            removeItem(items, item);
            return;
        }
    }
    noCanDo(w, user);
}

void fieldGuide(const Items& items, ServerObject& user, ServerObject& item) {
    World& w = *items.world;
    if (ownLevelRules(w)) {
        noCanDo(w, user);
        return;
    }
    const PlayerData& pd = *user.playerData;
    const int index = fieldGuideIndex(atomName(item.guideCreature));
    if ((w.flags & world_flag::Quest) && pd.characterClass != kConjurer && !pd.allClasses) {
        informKeyTo(w, user, "pickup.c:ObjectEquipClassFail", 0);
        return;
    }
    if (pd.guideEntries[static_cast<std::size_t>(index)] != 0) {
        informKeyTo(w, user, "objcoll.c:AlreadyHaveGuide", 0);
        return;
    }
    w.awardGuide(user, index, true);
    removeItem(items, item);
}

} // namespace

void noCanDo(World& world, const ServerObject& player) {
    world.playSoundNamed("NoCanDo", player, 2, player.id);
}

void removeItem(const Items& items, ServerObject& item) {
    if (item.holderId != 0)
        if (ServerObject* holder = items.world->objectById(item.holderId))
            items.takeOutOfInventory(*holder, item);
    items.world->deleteObject(item);
}

void informKeyTo(World& world, const ServerObject& player, std::string_view key, std::uint8_t byte) {
    key = key.substr(0, key.find('\0'));
    if (!isPlayerWithRecord(player) || player.playerData->quiet != 0 || key.empty() || key.size() > kMaxKeySize)
        return;
    world.queueMessage(informStringMessage(key, byte), 1, player.id);
}

bool ownLevelRules(const World& world) {
    return world.ownLevelsInArena && (world.flags & world_flag::Arena) && !(world.flags & world_flag::Quest) &&
           !world.ownLevelsBlocked;
}

bool bookPickup(const Items& items, ServerObject& player, ServerObject& book, bool report) {
    World& w = *items.world;
    if (learnsAtOnce(w))
        items.use(player, book);
    if (book.deleted || book.destroyed())
        return true;
    if (!items.carry(player, book, report))
        return false;
    const bool abilityBook = atomName(book.pickupAtom) == "AbilityBookPickup" || (book.subclasses & 1) != 0;
    w.playSoundNamed(abilityBook ? "BookPickup" : "ScrollPickup", player);
    return true;
}

void oblivionPickup(const Items& items, ServerObject& player, ServerObject& piece) {
    if (!isPlayerWithRecord(player) || player.playerData->quiet != 0)
        return;
    World& w = *items.world;
    for (const OblivionPiece& row : kOblivionPieces) {
        if ((piece.subclasses & row.subclass) == 0)
            continue;
        informKeyTo(w, player, row.key, 0);
        w.playSoundNamed(row.sound, player);
        break;
    }
    std::minstd_rand fallback(1);
    Fight ctx = items.fight(fallback);
    ctx.levelUpShow(&player, 1);
    items.equip(player, piece);
}

void awardSpellTouch(Fight& ctx, ServerObject& award, ServerObject* toucher) {
    if (toucher == nullptr || ctx.things == nullptr || ownLevelRules(ctx.world))
        return;
    ctx.world.seams->player->grantSpell(ctx.world, *toucher, static_cast<std::uint32_t>(award.collideNumber1), 1, false,
                                        0);
}

void readSign(World& world, std::uint32_t frame, ServerObject& player, ServerObject& sign) {
    if (!isPlayerWithRecord(player))
        return;
    // The frame the sign last spoke is kept in the word after its text.
    std::uint32_t& lastRead = sign.reservedA;
    if (lastRead != 0 && frame - lastRead <= kSignRest)
        return;
    if (!world.seams->motion->canSee(world, player, sign))
        return;
    if (atomName(sign.useAtom) == "WarpReadUse") {
        if (!world.warpOpen) {
            informKeyTo(world, player, "GeneralPrint:WarpClosed", 1);
        } else {
            const std::uint32_t stage = warpStage(world.questStage);
            world.queueForPlayer(
                player, {0xA9, kInformWarpWait, static_cast<std::uint8_t>(stage), static_cast<std::uint8_t>(stage >> 8),
                         static_cast<std::uint8_t>(stage >> 16), static_cast<std::uint8_t>(stage >> 24)});
        }
    } else if (sign.readableText != nullptr) {
        informKeyTo(world, player, sign.readableText->name, 1);
    }
    lastRead = frame;
}

bool rewardUse(const Items& items, ServerObject& user, ServerObject& item) {
    const std::string_view handler = atomName(item.useAtom);
    const bool sign = handler == "ReadUse" || handler == "WarpReadUse";
    if (!sign && handler != "FieldGuideUse" && handler != "SpellRewardUse" && handler != "AbilityRewardUse")
        return false;
    if (!isPlayerWithRecord(user))
        return true;
    if (sign)
        readSign(*items.world, items.world->frame, user, item);
    else if (handler == "FieldGuideUse")
        fieldGuide(items, user, item);
    else if (handler == "SpellRewardUse")
        spellReward(items, user, item);
    else
        abilityReward(items, user, item);
    return true;
}

bool ItemRules::pickUpSpellBook(Fight& ctx, ServerObject& unit, ServerObject& book, bool report) {
    return bookPickup(Items::of(ctx), unit, book, report);
}

void ItemRules::pickUpOblivion(Fight& ctx, ServerObject& unit, ServerObject& staff) {
    oblivionPickup(Items::of(ctx), unit, staff);
}

} // namespace qor::server

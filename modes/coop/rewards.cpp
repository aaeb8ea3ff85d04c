// Shared rewards: a book or field guide one member reads comes back at its
// spot while someone else in the party still lacks what it teaches, and
// what a map script hands one member every other member gets too.

#include "modes/coop/rewards.h"

#include "modes/coop/coop_director.h"

#include "server/combat/damage.h"
#include "server/host/game_host.h"
#include "server/items/inventory.h"
#include "server/world/handler_atom.h"
#include "server/world/player_data.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <algorithm>

namespace qor::coop {

using qor::server::ServerObject;

namespace {

constexpr std::uint32_t kLastSpell = 136;
constexpr std::uint32_t kLastAbility = 5;

std::string_view atomText(const qor::server::HandlerAtom* atom) {
    return atom ? std::string_view(atom->name) : std::string_view();
}

bool usedUp(const ServerObject& item) {
    return item.deleted != 0 || item.destroyed();
}

std::uint8_t abilityOf(const qor::server::PlayerData& pd, std::uint32_t ability) {
    return pd.allClasses ? pd.allClassAbilities[ability] : pd.spellLevels[ability];
}

enum class Reward { None, Spell, Ability, Guide };

Reward rewardKind(std::string_view useHandler) {
    if (useHandler == "SpellRewardUse")
        return Reward::Spell;
    if (useHandler == "AbilityRewardUse")
        return Reward::Ability;
    if (useHandler == "FieldGuideUse")
        return Reward::Guide;
    return Reward::None;
}

// Whether a member lacks what the reward teaches; a spell book teaches up to
// `level`.
bool needs(const qor::server::PlayerData& pd, Reward kind, std::uint32_t index, int guide, std::uint8_t level) {
    switch (kind) {
        case Reward::Spell:
            return index <= kLastSpell && pd.spellLevels[index] < level;
        case Reward::Ability:
            return index <= kLastAbility && abilityOf(pd, index) == 0;
        case Reward::Guide:
            return guide > 0 && pd.guideEntries[static_cast<std::size_t>(guide)] == 0;
        case Reward::None:
            break;
    }
    return false;
}

void removeAtFrameEnd(qor::server::World& w, ServerObject& item) {
    if (!usedUp(item))
        w.deleteObject(item);
}

} // namespace

bool isRewardItem(const ServerObject& item) {
    return rewardKind(atomText(item.useAtom)) != Reward::None;
}

bool isSharedPickup(const ServerObject& item) {
    using namespace qor::server::object_class;
    if (item.hasClass(MONSTER | PLAYER) || isRewardItem(item) || !item.pickupAtom || item.hasClass(KEY))
        return false;
    const std::string_view type = atomText(item.typeAtom);
    if (type.empty())
        return true;
    if (type == "SponsorshipLetter" || (type.size() > 7 && type.starts_with("Oblivion")))
        return false;
    return true;
}

PickupCopy pickupCopyOf(const ServerObject& item) {
    PickupCopy copy;
    copy.typeName = std::string(atomText(item.typeAtom));
    copy.modifiers = item.modifiers;
    copy.charges = item.charges;
    copy.maxCharges = item.maxCharges;
    copy.amount = item.goldAmount;
    return copy;
}

RewardCopy rewardCopyOf(const ServerObject& item) {
    RewardCopy copy;
    copy.typeName = std::string(atomText(item.typeAtom));
    copy.useHandler = std::string(atomText(item.useAtom));
    copy.index = item.rewardId;
    copy.guideName = std::string(atomText(item.guideCreature));
    copy.subclass = item.subclasses;
    return copy;
}

bool CoopDirector::mayPickUp(qor::server::World&, ServerObject& unit, ServerObject& item) {
    const auto copy = copies_.find(item.id);
    if (copy == copies_.end() || !unit.playerData || item.rewardId > kLastSpell)
        return true;
    return unit.playerData->spellLevels[item.rewardId] < copy->second;
}

void CoopDirector::pickedUp(qor::server::World& w, ServerObject& unit, ServerObject& item, float x, float y) {
    if (!host_ || party_.size() <= 1 || !usedUp(item) || inScriptPickup_ || !isRewardItem(item))
        return;
    const std::vector<ServerObject*> units = partyObjects();
    if (std::find(units.begin(), units.end(), &unit) == units.end())
        return;
    copies_.erase(item.id);
    const Reward kind = rewardKind(atomText(item.useAtom));
    const std::uint32_t index = item.rewardId;
    const int guide = qor::server::fieldGuideIndex(atomText(item.guideCreature));
    std::uint8_t level = 1;
    if (kind == Reward::Spell && index <= kLastSpell && unit.playerData)
        level = unit.playerData->spellLevels[index];
    const bool wanted = std::any_of(units.begin(), units.end(), [&](const ServerObject* other) {
        return other != &unit && other->playerData && needs(*other->playerData, kind, index, guide, level);
    });
    if (!wanted || !w.thingDb)
        return;
    ServerObject* copy = w.spawnObject(*w.thingDb, atomText(item.typeAtom), w.frame, x, y);
    if (!copy)
        return;
    copy->rewardId = item.rewardId;
    copy->guideCreature = item.guideCreature;
    copy->subclasses = item.subclasses;
    if (kind == Reward::Spell)
        copies_[copy->id] = level;
}

void CoopDirector::shareScriptReward(ServerObject& picker, const RewardCopy& copy) {
    if (!host_ || party_.size() <= 1 || !picker.playerData)
        return;
    const std::vector<ServerObject*> units = partyObjects();
    if (std::find(units.begin(), units.end(), &picker) == units.end())
        return;
    const Reward kind = rewardKind(copy.useHandler);
    const int guide = qor::server::fieldGuideIndex(copy.guideName);
    const qor::server::PlayerData& own = *picker.playerData;
    std::uint8_t level = 1;
    // The picker must have learned it: a script handing over a book its
    // reader cannot use shares nothing.
    switch (kind) {
        case Reward::Spell:
            if (copy.index > kLastSpell || own.spellLevels[copy.index] == 0)
                return;
            level = own.spellLevels[copy.index];
            break;
        case Reward::Ability:
            if (copy.index > kLastAbility || abilityOf(own, copy.index) == 0)
                return;
            break;
        case Reward::Guide:
            if (guide <= 0 || own.guideEntries[static_cast<std::size_t>(guide)] == 0)
                return;
            break;
        case Reward::None:
            return;
    }
    qor::server::World& w = world();
    if (!w.thingDb)
        return;
    const qor::server::Items items = qor::server::Items::of(w);
    for (ServerObject* unit : units) {
        if (unit == &picker || !unit->playerData || !needs(*unit->playerData, kind, copy.index, guide, level))
            continue;
        ServerObject* item = w.spawnObject(*w.thingDb, copy.typeName, w.frame, unit->x, unit->y);
        if (!item)
            continue;
        item->rewardId = static_cast<std::uint8_t>(copy.index);
        item->guideCreature = copy.guideName.empty() ? nullptr : qor::server::handlerAtom(copy.guideName);
        item->subclasses = copy.subclass;
        items.use(*unit, *item);
        removeAtFrameEnd(w, *item);
    }
}

void CoopDirector::shareScriptPickup(ServerObject& picker, const PickupCopy& copy) {
    if (!host_ || party_.size() <= 1)
        return;
    const std::vector<ServerObject*> units = partyObjects();
    if (std::find(units.begin(), units.end(), &picker) == units.end())
        return;
    qor::server::World& w = world();
    if (!w.thingDb)
        return;
    const qor::server::Items items = qor::server::Items::of(w);
    for (ServerObject* unit : units) {
        if (unit == &picker || !unit->playerData)
            continue;
        ServerObject* item = w.spawnObject(*w.thingDb, copy.typeName, w.frame, unit->x, unit->y);
        if (!item)
            continue;
        std::uint32_t slots = 0;
        for (std::size_t i = 0; i < copy.modifiers.size(); ++i)
            slots |= static_cast<std::uint32_t>(copy.modifiers[i]) << (8 * i);
        item->setModifiers(slots);
        if (copy.maxCharges != 0) {
            item->charges = copy.charges;
            item->maxCharges = copy.maxCharges;
        }
        if (copy.amount != 0)
            item->goldAmount = copy.amount;
        if (!items.playerPickUp(*unit, *item, true))
            removeAtFrameEnd(w, *item);
    }
}

} // namespace qor::coop

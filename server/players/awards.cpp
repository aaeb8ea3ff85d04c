#include "server/players/awards.h"

#include "server/world/world.h"

#include "qor/net/game_messages.h"
#include "qor/things/spells.h"

namespace qor::server {

using namespace object_flag;
using namespace object_class;

std::vector<std::uint8_t> informStringMessage(std::string_view key, std::uint8_t value) {
    net::InformString m{value, net::Tail(key.begin(), key.end())};
    m.key.push_back(0);
    return net::encodeToBytes(m);
}

std::vector<std::uint8_t> abilityAwardMessage(std::uint8_t ability, bool announce) {
    return net::encodeToBytes(net::ReportAbilityAward{ability, static_cast<std::uint8_t>(announce ? 0x85 : 5)});
}

std::vector<std::uint8_t> guideAwardMessage(std::uint8_t entry, bool announce) {
    return net::encodeToBytes(net::ReportGuideAward{entry, static_cast<std::uint8_t>(announce ? 1 : 0)});
}

std::vector<std::uint8_t> abilityNoticeMessage(std::uint8_t ability, std::uint16_t unitWord) {
    return net::encodeToBytes(net::GauntletAbilityAwardedText{ability, unitWord});
}

std::vector<std::uint8_t> guideNoticeMessage(std::uint8_t entry, std::uint16_t unitWord) {
    return net::encodeToBytes(net::GauntletGuideAwardedText{entry, unitWord});
}

namespace {

// The same bytes for every other player record of the world, in id order.
void tellOthers(World& world, const ServerObject& unit, const std::vector<std::uint8_t>& bytes) {
    for (auto& [id, o] : world.objects)
        if (&o != &unit && o.playerData && !o.hasFlag(DESTROYED))
            world.queueMessage(bytes, 1, id);
}

} // namespace

bool awardAbility(World* world, ServerObject& unit, std::uint32_t ability, bool announce) {
    if (!unit.playerData || ability < 1 || ability > 5)
        return false;
    PlayerData& p = *unit.playerData;
    std::uint8_t& known = p.allClasses ? p.allClassAbilities[ability] : p.spellLevels[ability];
    if (known != 0) {
        if (world && !p.quiet)
            world->queueMessage(informStringMessage("use.c:HadAbility", 0), 1, unit.id);
        return false;
    }
    known = 5;
    if (!world)
        return true;
    const auto a = static_cast<std::uint8_t>(ability);
    world->queueMessage(abilityAwardMessage(a, announce), 1, unit.id);
    if (world->flags & world_flag::Quest) {
        const auto notice = abilityNoticeMessage(a, unit.networkNumber());
        world->queueMessage(notice, 1, unit.id);
        if (!p.quiet)
            tellOthers(*world, unit, notice);
    }
    return true;
}

bool World::giveAbility(ServerObject& player, std::uint32_t ability, bool announce) {
    if (!player.hasClass(PLAYER) || !player.playerData)
        return false;
    if (ability < 1 || ability > 5) {
        informText(player, "Ability.c:AwardAbilityError");
        return false;
    }
    return awardAbility(this, player, ability, announce);
}

bool World::awardGuide(ServerObject& player, std::int32_t entry, bool announce) {
    if (!player.hasClass(PLAYER) || !player.playerData)
        return false;
    if (entry < 1 || entry > 40) {
        informText(player, "PlyrGide.c:AwardGuideError");
        return false;
    }
    PlayerData& p = *player.playerData;
    const auto e = static_cast<std::size_t>(entry);
    if (p.guideEntries[e])
        return false;
    p.guideEntries[e] = 1;
    const auto n = static_cast<std::uint8_t>(entry);
    if (announce)
        seams->sound->playSound(*this, player, 227); // AwardGuide
    std::vector<std::uint8_t> notice;
    if (announce) {
        notice = guideNoticeMessage(n, player.networkNumber());
        queueMessage(notice, 1, player.id);
    }
    for (std::uint32_t companion : qor::things::guideCompanions(static_cast<std::uint32_t>(entry)))
        if (companion >= 1 && companion <= 40)
            p.guideEntries[companion] = 1;
    if (announce)
        tellOthers(*this, player, notice);
    queueMessage(guideAwardMessage(n, announce), 1, player.id);
    return true;
}

} // namespace qor::server

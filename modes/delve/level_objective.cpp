// A Vadov level's bonus objective: started when the first player is there,
// followed every frame (Purge counted on its beat, the Hunt's quarry, the
// Seals touched, Swift against its deadline), and paid when it is met.
#include "modes/delve/delve_director.h"
#include "modes/delve/delve_plan.h"
#include "modes/delve/delve_words.h"
#include "modes/delve_data/delve_data.h"
#include "server/host/game_host.h"
#include "server/world/world.h"

#include <lua.hpp>

#include <algorithm>

namespace qor::server {

namespace {

bool isCreature(const ServerObject& o) {
    return !o.destroyed() && o.holderId == 0 && o.monsterData && !o.shopData && !(o.flags & object_flag::DEAD);
}

bool standing(const ServerObject& o) {
    return !o.destroyed() && !(o.flags & object_flag::DEAD) && o.health != 0;
}

// Swift's time in frames: a level's seconds kept within a day, so a huge
// number cannot wrap the deadline round to a near frame.
std::uint32_t swiftFrames(std::int32_t seconds) {
    return static_cast<std::uint32_t>(std::clamp<std::int32_t>(seconds, 0, 86400)) * 30u;
}

} // namespace

void DelveDirector::startObjective(World& world, const ServerObject& first) {
    ++objectiveStamp_;
    objectiveStarted_ = true;
    ServerObject* player = world.objectById(first.id);
    switch (level_.objective) {
        case DelveObjective::Purge:
            for (auto& [id, o] : world.objects)
                if (player && isCreature(o) && world.isEnemy(o, *player))
                    objectiveTargets_.push_back(id);
            objectiveTotal_ = static_cast<std::uint32_t>(objectiveTargets_.size());
            break;
        case DelveObjective::Hunt: {
            // An elite already has its traits: the quarry is another foe.
            const auto isElite = [this](std::uint32_t id) {
                return std::any_of(elites_.begin(), elites_.end(), [id](const EliteRecord& r) { return r.id == id; });
            };
            std::vector<ServerObject*> candidates;
            for (auto& [id, o] : world.objects)
                if (isCreature(o) && !isElite(id))
                    candidates.push_back(&o);
            if (candidates.empty())
                break;
            double index = 0;
            std::vector<int> traits;
            rules_->invoke(
                rules_->hunt, 2,
                [&](lua_State* L) {
                    lua_pushnumber(L, runSeed_);
                    lua_pushnumber(L, levelSerial_);
                    lua_pushnumber(L, static_cast<double>(candidates.size()));
                    return 3;
                },
                [&](lua_State* L) {
                    index = lua_isnumber(L, -2) ? lua_tonumber(L, -2) : 0;
                    traits = detail::numberList(L, -1);
                });
            const auto n = static_cast<std::int64_t>(candidates.size());
            const std::int64_t at = std::min<std::int64_t>(std::max<std::int64_t>(checkedInt32(index), 1), n);
            ServerObject& quarry = *candidates[static_cast<std::size_t>(at - 1)];
            quarryId_ = quarry.id;
            quarryName_ = quarry.typeAtom ? spacedName(quarry.typeAtom->name) : std::string();
            objectiveTotal_ = 1;
            makeElite(quarry, traits);
            break;
        }
        case DelveObjective::Seals: {
            for (const auto& [id, o] : world.objects)
                if (o.typeAtom && o.typeAtom->name == "OrbPoolWithOrb" && !o.destroyed())
                    objectiveTargets_.push_back(id);
            objectiveTotal_ = static_cast<std::uint32_t>(objectiveTargets_.size());
            watchLevel();
            qor::modes::Watchers& w = *watchers_;
            w.clearGroup(sealGroup_);
            for (const std::uint32_t seal : objectiveTargets_) {
                const std::int32_t zone =
                    w.addZone(sealGroup_, 0, 5, 2, 0, 0, 0, delveData().near.seal, [this, seal](const WatchEvent& e) {
                        if (e.object)
                            sealTouches_[seal] = e.object->id;
                    });
                w.setZoneObject(zone, seal);
            }
            break;
        }
        case DelveObjective::Swift:
            swiftDeadline_ = swiftFrames(level_.objectiveSeconds) + levelFrame_;
            watchLevel();
            watchers_->setOnce(swiftTimer_, swiftDeadline_);
            break;
        default:
            break;
    }
    objectiveText_ = objectiveText();
}

void DelveDirector::runObjective(GameHost& host) {
    if (level_.objective == DelveObjective::None || !objectiveStarted_ || objectiveState_ != 0)
        return;
    World& world = host.world();
    partyInPlay_ = inPlay(host);
    objectiveMet_ = false;
    qor::modes::Watchers& w = *watchers_;
    switch (level_.objective) {
        case DelveObjective::Purge:
            w.tickTimer(purgeTimer_, world.frame);
            break;
        case DelveObjective::Hunt:
            if (quarryId_ != 0 && quarryAlive(world)) {
                setProgress(0);
            } else {
                setProgress(1);
                objectiveMet_ = true;
            }
            break;
        case DelveObjective::Seals: {
            sealTouches_.clear();
            w.update(sealGroup_, host, world.frame);
            std::vector<std::uint32_t> left;
            for (const std::uint32_t seal : objectiveTargets_) {
                const ServerObject* o = world.objectById(seal);
                if (!o || o->destroyed()) {
                    ++objectiveStamp_;
                    ++objectiveDone_;
                    continue;
                }
                const auto touch = sealTouches_.find(seal);
                if (touch == sealTouches_.end()) {
                    left.push_back(seal);
                    continue;
                }
                ++objectiveStamp_;
                ++objectiveDone_;
                const std::string* name = nullptr;
                for (const auto& [peer, player] : host.clients)
                    if (player.objectId == touch->second)
                        name = &player.name;
                const float x = o->x, y = o->y;
                rules_->invoke(
                    rules_->sealBroken, 0,
                    [&](lua_State* L) {
                        lua_pushnumber(L, seal);
                        lua_pushnumber(L, x);
                        lua_pushnumber(L, y);
                        lua_pushnumber(L, objectiveDone_);
                        lua_pushnumber(L, objectiveTotal_);
                        if (name)
                            lua_pushlstring(L, name->data(), name->size());
                        else
                            lua_pushnil(L);
                        return 6;
                    },
                    [](lua_State*) {});
            }
            objectiveTargets_ = std::move(left);
            objectiveMet_ = objectiveTotal_ >= 1 && objectiveTargets_.empty();
            break;
        }
        case DelveObjective::Swift:
            w.tickTimer(swiftTimer_, world.frame);
            break;
        default:
            break;
    }
    if (!objectiveMet_)
        return;
    ++objectiveStamp_;
    objectiveState_ = 1;
    rules_->invoke(
        rules_->objectiveDone, 0,
        [&](lua_State* L) {
            lua_createtable(L, static_cast<int>(partyInPlay_.size()), 0);
            for (std::size_t i = 0; i < partyInPlay_.size(); ++i) {
                lua_pushnumber(L, partyInPlay_[i].second->id);
                lua_rawseti(L, -2, static_cast<int>(i + 1));
            }
            lua_pushnumber(L, static_cast<double>(level_.objective));
            lua_pushlstring(L, quarryName_.data(), quarryName_.size());
            lua_pushnumber(L, level_.objectiveSeconds);
            return 4;
        },
        [](lua_State*) {});
}

void DelveDirector::countPurge() {
    World* world = levelHost_ ? &levelHost_->world() : nullptr;
    if (!world)
        return;
    std::uint32_t left = 0;
    for (const std::uint32_t id : objectiveTargets_) {
        ServerObject* o = world->objectById(id);
        if (!o || !standing(*o))
            continue;
        if (!partyInPlay_.empty() && !world->isEnemy(*o, *partyInPlay_.front().second))
            continue;
        ++left;
    }
    setProgress(objectiveTotal_ - left);
    if (!purgeHalfTold_ && objectiveTotal_ > 3 && objectiveDone_ * 2 >= objectiveTotal_ && left > 0) {
        purgeHalfTold_ = true;
        rules_->call(rules_->purgeHalf, {static_cast<double>(left)}, {});
    }
    objectiveMet_ = left == 0;
}

bool DelveDirector::quarryAlive(World& world) {
    ServerObject* quarry = world.objectById(quarryId_);
    if (!quarry || !standing(*quarry))
        return false;
    return partyInPlay_.empty() || world.isEnemy(*quarry, *partyInPlay_.front().second);
}

void DelveDirector::setProgress(std::uint32_t value) {
    if (value == objectiveDone_)
        return;
    ++objectiveStamp_;
    objectiveDone_ = value;
}

std::string DelveDirector::objectiveText() const {
    return rules_->text(rules_->objectiveText, [&](lua_State* L) {
        lua_pushnumber(L, static_cast<double>(level_.objective));
        lua_pushlstring(L, quarryName_.data(), quarryName_.size());
        lua_pushnumber(L, level_.objectiveSeconds);
        return 3;
    });
}

} // namespace qor::server

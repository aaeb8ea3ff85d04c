// A Vadov level's gates: made on the level's first frame (a guardian's
// level when its guardian falls), their signs found and watched, and a
// player through one told to everyone, the first gate taken kept.
#include "modes/delve/delve_director.h"
#include "modes/delve_data/delve_data.h"
#include "server/host/game_host.h"
#include "server/world/world.h"

#include <lua.hpp>

#include <algorithm>

namespace qor::server {

void DelveDirector::openGates(World& world, std::uint32_t frame) {
    gatesOpen_ = true;
    for (const qor::mapgen::GateSpot& spot : spots_.gates) {
        ServerObject* gate = things_ ? world.createObject(*things_, spot.type, spot.at.x, spot.at.y) : nullptr;
        if (!gate)
            continue;
        world.placeObject(*gate, frame, spot.at.x, spot.at.y);
        gateIds_.push_back(gate->id);
        world.playSoundNamedAt("TeleportIn", 0, 0, spot.at.x, spot.at.y);
    }
}

void DelveDirector::runGates(World& world, std::uint32_t frame) {
    qor::modes::Watchers& w = *watchers_;
    if (level_.room != kRoomGuardian) {
        if (!gatesOpen_ && !spots_.gates.empty())
            openGates(world, frame);
    } else if (guardianId_ != 0 && !guardianFell_) {
        const ServerObject* g = world.objectById(guardianId_);
        if (!g || g->destroyed() || (g->flags & object_flag::DEAD) || g->health == 0) {
            guardianFell_ = true;
            openGates(world, frame);
            rules_->call(rules_->guardianFell, {static_cast<double>(spots_.gates.size())}, {});
        }
    }
    if (gateSignIds_.size() != spots_.gates.size()) {
        gateSignIds_.assign(spots_.gates.size(), 0);
        const auto& signs = delveData().things.signs;
        const float reach = delveData().near.gateSign;
        for (std::size_t i = 0; i < spots_.gates.size(); ++i) {
            const qor::mapgen::SpotPoint at = spots_.gates[i].sign;
            for (const auto& [id, o] : world.objects) {
                if (!o.typeAtom || std::find(signs.begin(), signs.end(), o.typeAtom->name) == signs.end())
                    continue;
                const float dx = o.x - at.x, dy = o.y - at.y;
                if (dx * dx + dy * dy < reach * reach)
                    gateSignIds_[i] = id;
            }
        }
        watchLevel();
        w.clearGroup(gateSignGroup_);
        for (std::size_t i = 0; i < gateSignIds_.size(); ++i) {
            const std::int32_t zone = w.addZone(
                gateSignGroup_, 0, 0, 1, delveData().every.gateSign, 0, 0, delveData().near.gateSignSpeaks,
                [this, i](const WatchEvent&) {
                    const std::uint32_t sign = i < gateSignIds_.size() ? gateSignIds_[i] : 0;
                    const ServerObject* o = levelHost_ ? levelHost_->world().objectById(sign) : nullptr;
                    if (o && !o->destroyed())
                        rules_->call(rules_->gateSign, {static_cast<double>(i), static_cast<double>(sign)}, {});
                });
            w.setZoneObject(zone, gateSignIds_[i]);
        }
    }
    if (levelHost_)
        w.update(gateSignGroup_, *levelHost_, frame);
    if (static_cast<std::int64_t>(gateIds_.size()) != gatesWatched_) {
        gatesWatched_ = static_cast<std::int64_t>(gateIds_.size());
        w.setGates(gateGroup_, gateIds_, [this](const WatchEvent& e) {
            if (gateTaken_ < 0)
                gateTaken_ = e.index;
            const std::string name = e.player ? e.player->name : std::string();
            rules_->invoke(
                rules_->gateTaken, 0,
                [&](lua_State* L) {
                    lua_pushnumber(L, e.index);
                    lua_pushlstring(L, name.data(), name.size());
                    return 2;
                },
                [](lua_State*) {});
        });
    }
    if (levelHost_)
        w.checkGates(gateGroup_, *levelHost_);
}

} // namespace qor::server

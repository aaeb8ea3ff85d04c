// The owner functions: the only way the Vadov script changes the director.
// Arguments read from their positions (a missing one 0 or the empty text);
// none raises an error of its own.
#include "modes/delve/delve_director.h"
#include "modes/delve_data/delve_data.h"
#include "modes/records/delve_records.h"
#include "qor/things/spells.h"
#include "qor/things/thing_db.h"
#include "server/host/game_host.h"
#include "server/world/text_messages.h"
#include "server/world/world.h"

#include <lua.hpp>

#include <algorithm>

namespace qor::server {

namespace {

std::int32_t intArg(lua_State* L, int i) {
    return lua_type(L, i) == LUA_TNUMBER ? checkedInt32(lua_tonumber(L, i)) : 0;
}
std::uint32_t unitArg(lua_State* L, int i) {
    return static_cast<std::uint32_t>(intArg(L, i));
}
std::string textArg(lua_State* L, int i) {
    if (lua_type(L, i) != LUA_TSTRING)
        return {};
    std::size_t n = 0;
    const char* s = lua_tolstring(L, i, &n);
    return std::string(s, n);
}
void pushText(lua_State* L, std::string_view text) {
    lua_pushlstring(L, text.data(), text.size());
}

const char* classWord(std::uint8_t classByte) {
    switch (classByte & 0x7F) {
        case 0:
            return "warrior";
        case 1:
            return "wizard";
        case 2:
            return "conjurer";
        default:
            return "MultiClass";
    }
}

using Offers = std::map<std::uint32_t, std::vector<std::pair<std::uint8_t, std::uint8_t>>>;

void pushOffer(lua_State* L, const std::vector<std::pair<std::uint8_t, std::uint8_t>>& offer, const char* first,
               const char* second) {
    lua_createtable(L, static_cast<int>(offer.size()), 0);
    for (std::size_t i = 0; i < offer.size(); ++i) {
        lua_createtable(L, 0, 2);
        lua_pushnumber(L, offer[i].first);
        lua_setfield(L, -2, first);
        lua_pushnumber(L, offer[i].second);
        lua_setfield(L, -2, second);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

// At most 255 pairs: what a message carries.
std::vector<std::pair<std::uint8_t, std::uint8_t>> readOffer(lua_State* L, int i, const char* first,
                                                             const char* second) {
    std::vector<std::pair<std::uint8_t, std::uint8_t>> out;
    const int n = std::min(static_cast<int>(lua_objlen(L, i)), 255);
    for (int k = 1; k <= n; ++k) {
        lua_rawgeti(L, i, k);
        const auto a = detail::intField(L, -1, first).value_or(0);
        const auto b = detail::intField(L, -1, second).value_or(0);
        out.emplace_back(static_cast<std::uint8_t>(a & 0xFF), static_cast<std::uint8_t>(b & 0xFF));
        lua_pop(L, 1);
    }
    return out;
}

std::vector<std::uint16_t> offerWords(const std::vector<std::pair<std::uint8_t, std::uint8_t>>& offer) {
    std::vector<std::uint16_t> out;
    for (const auto& [a, b] : offer)
        out.push_back(static_cast<std::uint16_t>(a | b << 8));
    return out;
}

} // namespace

void DelveDirector::addOwnerFunctions(qor::modes::script::ScriptedMode& mode) {
    mode.addOwnerFunction("records", [this](lua_State* L) {
        const std::int32_t n = intArg(L, 1);
        std::vector<DelveRecord> rows;
        if (options_.records && n > 0)
            rows = options_.records->top(static_cast<std::size_t>(n));
        lua_createtable(L, static_cast<int>(rows.size()), 0);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const DelveRecord& r = rows[i];
            lua_createtable(L, 0, 4);
            lua_pushnumber(L, r.depth);
            lua_setfield(L, -2, "depth");
            lua_pushnumber(L, r.act);
            lua_setfield(L, -2, "act");
            pushText(L, r.date);
            lua_setfield(L, -2, "date");
            lua_createtable(L, static_cast<int>(r.party.size()), 0);
            for (std::size_t m = 0; m < r.party.size(); ++m) {
                lua_createtable(L, 0, 2);
                pushText(L, r.party[m].name);
                lua_setfield(L, -2, "name");
                lua_pushstring(L, classWord(r.party[m].playerClass));
                lua_setfield(L, -2, "class");
                lua_rawseti(L, -2, static_cast<int>(m + 1));
            }
            lua_setfield(L, -2, "party");
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        pushText(L, options_.webHub.empty() ? std::string() : "Full leaderboard at " + options_.webHub);
        return 2;
    });
    mode.addOwnerFunction("begin", [this](lua_State*) {
        if (!lobbyHost_)
            return 0;
        GameHost& host = *lobbyHost_;
        party_.clear();
        runDeepest_ = 0;
        toldBest_ = false;
        for (const auto& [peer, player] : host.clients) {
            std::uint8_t classByte = host.peerHasExtension(peer) ? 0x80 : 0;
            ServerObject* unit = host.world().objectById(player.objectId);
            if (unit && unit->playerData) {
                // A player of every class is filed as such, not as his own.
                const std::uint8_t playerClass = unit->playerData->allClasses != 0
                                                     ? std::uint8_t{3}
                                                     : std::min<std::uint8_t>(unit->playerData->characterClass, 2);
                classByte = static_cast<std::uint8_t>(classByte + playerClass);
                unit->playerData->gameOverFrame = 0;
            }
            party_.emplace_back(player.name, classByte);
        }
        AccessSettings access = host.accessSettings();
        savedAccessMode_ = access.allowListOnly;
        savedAccessList_ = access.allowList;
        access.allowListOnly = 1;
        for (const auto& [peer, player] : host.clients)
            if (std::find(access.allowList.begin(), access.allowList.end(), player.name) == access.allowList.end())
                access.allowList.push_back(player.name);
        host.setAccessSettings(access);
        state_ = Descending;
        return 0;
    });
    mode.addOwnerFunction("run", [this](lua_State* L) {
        lua_createtable(L, 0, 8);
        lua_pushnumber(L, depth_);
        lua_setfield(L, -2, "depth");
        lua_pushnumber(L, level_.room);
        lua_setfield(L, -2, "room");
        lua_pushnumber(L, level_.mystery ? *level_.mystery : -1);
        lua_setfield(L, -2, "mystery");
        lua_pushboolean(L, level_.params.gates.empty() ? 0 : 1);
        lua_setfield(L, -2, "gates");
        pushText(L, level_.params.biome);
        lua_setfield(L, -2, "biome");
        lua_pushnumber(L, difficulty_);
        lua_setfield(L, -2, "difficulty");
        detail::pushAct(L, act_);
        lua_setfield(L, -2, "act");
        if (fork_) {
            lua_createtable(L, 2, 0);
            detail::pushAct(L, (*fork_)[0]);
            lua_rawseti(L, -2, 1);
            detail::pushAct(L, (*fork_)[1]);
            lua_rawseti(L, -2, 2);
            lua_setfield(L, -2, "fork");
        }
        return 1;
    });
    mode.addOwnerFunction("runKey", [this](lua_State* L) {
        lua_pushnumber(L, static_cast<double>(levelSerial_) * 8 + difficulty_);
        return 1;
    });
    mode.addOwnerFunction("difficulty", [this](lua_State* L) {
        lua_pushnumber(L, difficulty_);
        return 1;
    });
    mode.addOwnerFunction("setDifficulty", [this](lua_State* L) {
        const std::int32_t d = intArg(L, 1);
        // Only a difficulty of the data, and only while no run is locked.
        if (state_ != Lobby || d < 0 || static_cast<std::size_t>(d) >= delveData().difficultyNames.size()) {
            lua_pushboolean(L, 0);
            return 1;
        }
        const auto value = static_cast<std::uint8_t>(d);
        if (value != difficulty_) {
            difficulty_ = value;
            retireBuilds();
        }
        lua_pushboolean(L, 1);
        return 1;
    });
    mode.addOwnerFunction("spellTitle", [this](lua_State* L) {
        const qor::things::SpellRecord* spell =
            levelHost_ && things_ ? things_->spell(static_cast<std::uint32_t>(intArg(L, 1))) : nullptr;
        if (!spell)
            return 0;
        const std::u16string title = lookupText(levelHost_->world(), spell->title).text;
        std::string narrow;
        for (const char16_t u : title)
            narrow.push_back(u < 128 ? static_cast<char>(u) : '?');
        pushText(L, narrow);
        pushText(L, spell->name);
        return 2;
    });
    const auto offerFunctions = [this, &mode](const char* get, const char* set, const char* has,
                                              Offers DelveDirector::*map, const char* first, const char* second,
                                              bool campfire) {
        if (get)
            mode.addOwnerFunction(get, [this, map, first, second](lua_State* L) {
                const auto it = (this->*map).find(unitArg(L, 1));
                if (it == (this->*map).end())
                    return 0;
                pushOffer(L, it->second, first, second);
                return 1;
            });
        if (has)
            mode.addOwnerFunction(has, [this, map](lua_State* L) {
                lua_pushboolean(L, (this->*map).count(unitArg(L, 1)) ? 1 : 0);
                return 1;
            });
        mode.addOwnerFunction(set, [this, map, first, second, campfire](lua_State* L) {
            const std::uint32_t unit = unitArg(L, 1);
            const auto peer = static_cast<std::uint8_t>(unitArg(L, 2) & 0xFFu);
            std::vector<std::pair<std::uint8_t, std::uint8_t>> offer;
            if (lua_istable(L, 3)) {
                offer = readOffer(L, 3, first, second);
                (this->*map)[unit] = offer;
            } else {
                (this->*map).erase(unit);
            }
            if (levelHost_) {
                const std::vector<std::uint16_t> words = offerWords(offer);
                levelHost_->sendExtensionMessage(
                    peer, campfire ? delvemap::campfireOfferMessage(words) : delvemap::altarOfferMessage(words));
            }
            return 0;
        });
    };
    offerFunctions("campfireOffer", "setCampfireOffer", nullptr, &DelveDirector::campfireOffers_, "spell", "level",
                   true);
    offerFunctions(nullptr, "setBlessingOffer", "hasBlessingOffer", &DelveDirector::blessingOffers_, "blessing", "held",
                   false);
    mode.addOwnerFunction("healed", [this](lua_State* L) {
        lua_pushboolean(L, healed_.count(unitArg(L, 1)) ? 1 : 0);
        return 1;
    });
    mode.addOwnerFunction("heal", [this](lua_State* L) {
        healed_.insert(unitArg(L, 1));
        return 0;
    });
    mode.addOwnerFunction("celebrate", [this](lua_State* L) {
        if (!levelHost_)
            return 0;
        World& world = levelHost_->world();
        if (const ServerObject* unit = world.objectById(unitArg(L, 1)))
            celebrate(world, *unit, world.frame);
        return 0;
    });
    mode.addOwnerFunction("blessingsHeld", [this](lua_State* L) {
        const auto& held = blessingsHeld_.try_emplace(textArg(L, 1)).first->second;
        pushByteList(L, held);
        return 1;
    });
    mode.addOwnerFunction("startSoloQuest", [this](lua_State*) {
        if (!lobbyHost_)
            return 0;
        (void)lobbyHost_->runCommand("startSoloQuest", 0);
        return 0;
    });
}

} // namespace qor::server

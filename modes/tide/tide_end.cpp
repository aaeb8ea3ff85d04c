// A run's end: everyone told how it went, the run filed with the records,
// the results sent to this system's clients and the survivors kept safe
// while they read them.

#include "modes/tide/tide_director.h"

#include "modes/records/tide_records.h"
#include "modes/tide/messages/tide_messages.h"

#include "server/host/game_host.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>

namespace qor::server {

namespace {

std::uint16_t clamp16(std::int64_t v) {
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, 65535));
}

void setNumber(lua_State* L, const char* field, double value) {
    lua_pushnumber(L, value);
    lua_setfield(L, -2, field);
}

void setText(lua_State* L, const char* field, const std::string& text) {
    lua_pushlstring(L, text.data(), text.size());
    lua_setfield(L, -2, field);
}

void setFlag(lua_State* L, const char* field, bool value) {
    lua_pushboolean(L, value);
    lua_setfield(L, -2, field);
}

// A numeric field, 0 when missing or no number, cut toward zero.
std::int32_t numberField(lua_State* L, int table, const char* field) {
    lua_getfield(L, table, field);
    double v = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : 0;
    lua_pop(L, 1);
    if (!(v > -2147483648.0))
        v = v != v ? 0 : -2147483648.0;
    if (v > 2147483647.0)
        v = 2147483647.0;
    return static_cast<std::int32_t>(v);
}

// A text field over the value in place; a non-string leaves it.
void textField(lua_State* L, int table, const char* field, std::string& into) {
    lua_getfield(L, table, field);
    if (lua_type(L, -1) == LUA_TSTRING) {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        into.assign(s, n);
    }
    lua_pop(L, 1);
}

bool flagField(lua_State* L, int table, const char* field) {
    lua_getfield(L, table, field);
    const bool on = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return on;
}

// The players of the host's table in slot order.
std::vector<const HostedPlayer*> bySlot(const GameHost& host) {
    std::vector<const HostedPlayer*> out;
    for (const auto& [peer, player] : host.clients)
        out.push_back(&player);
    std::stable_sort(out.begin(), out.end(),
                     [](const HostedPlayer* a, const HostedPlayer* b) { return a->slot < b->slot; });
    return out;
}

} // namespace

std::string TideDirector::utcDate(std::int64_t secondsSinceEpoch) {
    const auto t = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm parts{};
    if (!gmtime_r(&t, &parts))
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
    return text;
}

void TideDirector::endRun(GameHost& host, bool runWon) {
    World& world = host.world();
    const std::uint32_t now = world.frame;
    const std::uint32_t seconds = stageSeconds(now);
    won = runWon;
    // 0 means running and 1 that the lobby was asked for.
    endedAt = std::max<std::uint32_t>(now, 2);
    endSeconds = seconds;
    HandGuard hand(*this, &host, nullptr, nullptr, now);
    // A failing step must not lose the run's record or leave the clients
    // without their results: every step runs, the first failure is thrown
    // after the last.
    std::exception_ptr first;
    const auto step = [&first](const auto& work) {
        try {
            work();
        } catch (const std::exception&) {
            if (!first)
                first = std::current_exception();
        }
    };
    step([&] {
        rule(Rule::ended, 0,
             [&](lua_State* L) {
                 lua_pushboolean(L, won);
                 lua_pushboolean(L, guardianSlain);
                 lua_pushboolean(L, guardianCame);
                 lua_pushlstring(L, guardianName.data(), guardianName.size());
                 lua_pushnumber(L, seconds);
                 lua_pushnumber(L, stage);
                 lua_pushnumber(L, static_cast<double>(seconds) + secondsBefore);
                 lua_pushnumber(L, elitesSlain);
                 lua_createtable(L, static_cast<int>(runners.size()), 0);
                 int at = 1;
                 for (const auto& [key, r] : runners) {
                     lua_createtable(L, 0, 4);
                     setText(L, "name", r.name);
                     setNumber(L, "level", r.level);
                     setNumber(L, "kills", r.kills);
                     lua_createtable(L, static_cast<int>(r.weapons.size()), 0);
                     int w = 1;
                     for (const Weapon& weapon : r.weapons) {
                         lua_createtable(L, 0, 2);
                         setNumber(L, "kind", weapon.kind);
                         setNumber(L, "level", weapon.level);
                         lua_rawseti(L, -2, w++);
                     }
                     lua_setfield(L, -2, "kit");
                     lua_rawseti(L, -2, at++);
                 }
                 return 9;
             },
             {});
    });
    step([&] { fileRecord(host); });
    for (auto& [key, r] : runners) {
        r.offer.clear();
        r.banked = 0;
    }
    step([&] {
        const qor::modes::tide::Bytes results = qor::modes::tide::makeResults(resultsSummary());
        const qor::modes::tide::Bytes closed = qor::modes::tide::makeOffer(0, 0, {});
        for (const HostedPlayer* player : bySlot(host))
            if (takesTideMessages(host, player->peer)) {
                host.sendExtensionMessage(player->peer, results);
                host.sendExtensionMessage(player->peer, closed);
            }
    });
    step([&] {
        std::vector<double> safe;
        for (const HostedPlayer* player : bySlot(host)) {
            const ServerObject* unit = world.objectById(player->objectId);
            if (unit && unitInPlay(*unit))
                safe.push_back(unit->id);
        }
        rule(Rule::keptSafe, 0,
             [&safe](lua_State* L) {
                 lua_createtable(L, static_cast<int>(safe.size()), 0);
                 for (std::size_t i = 0; i < safe.size(); ++i) {
                     lua_pushnumber(L, safe[i]);
                     lua_rawseti(L, -2, static_cast<int>(i + 1));
                 }
                 return 1;
             },
             {});
    });
    clearKeptThings(host);
    // No weapon runs once the run is over: a ring left out would hang still
    // where it was until the lobby loads.
    readyTimers.releaseRings(world);
    if (first)
        std::rethrow_exception(first);
}

void TideDirector::fileRecord(GameHost& host) {
    if (!options.records || runners.empty())
        return;
    const auto now = std::chrono::system_clock::now();
    const std::string date = utcDate(std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
    TideRecord record;
    rule(
        Rule::record, 1,
        [&](lua_State* L) {
            lua_pushboolean(L, won);
            lua_pushboolean(L, guardianSlain);
            lua_pushnumber(L, static_cast<double>(endSeconds) + secondsBefore);
            lua_pushnumber(L, stage);
            lua_pushnumber(L, options.dawnSeconds);
            lua_pushlstring(L, lastBiome.data(), lastBiome.size());
            lua_pushlstring(L, date.data(), date.size());
            lua_pushnumber(L, difficulty);
            lua_createtable(L, static_cast<int>(runners.size()), 0);
            int at = 1;
            for (const auto& [key, r] : runners) {
                lua_createtable(L, 0, 6);
                setText(L, "name", r.name);
                setNumber(L, "class", r.playerClass);
                setFlag(L, "multiclass", r.multiclass != 0);
                setFlag(L, "qorCore", r.qorCore != 0);
                setNumber(L, "level", r.level);
                setNumber(L, "kills", r.kills);
                lua_rawseti(L, -2, at++);
            }
            return 9;
        },
        [&record](lua_State* L) {
            if (!lua_istable(L, -1))
                return;
            const int t = lua_gettop(L);
            record.outcome = numberField(L, t, "outcome");
            record.seconds = numberField(L, t, "seconds");
            record.minutes = numberField(L, t, "minutes");
            record.stage = numberField(L, t, "stage");
            textField(L, t, "biome", record.biome);
            textField(L, t, "date", record.date);
            textField(L, t, "difficulty", record.difficulty);
            lua_getfield(L, t, "party");
            if (lua_istable(L, -1)) {
                const int party = lua_gettop(L);
                const int n = static_cast<int>(lua_objlen(L, party));
                for (int i = 1; i <= n; ++i) {
                    lua_rawgeti(L, party, i);
                    if (lua_istable(L, -1)) {
                        const int m = lua_gettop(L);
                        TideRecord::Member member;
                        textField(L, m, "name", member.name);
                        const std::int32_t c = numberField(L, m, "class");
                        const bool several = flagField(L, m, "multiclass");
                        std::uint8_t classByte = several ? 3 : static_cast<std::uint8_t>(std::clamp(c, 0, 2));
                        if (flagField(L, m, "qorCore"))
                            classByte = static_cast<std::uint8_t>(classByte | 0x80u);
                        member.playerClass = classByte;
                        member.level = numberField(L, m, "level");
                        member.kills = numberField(L, m, "kills");
                        record.party.push_back(std::move(member));
                    }
                    lua_pop(L, 1);
                }
            }
            lua_pop(L, 1);
        });
    const int place = options.records->add(std::move(record));
    HandGuard hand(*this, &host, nullptr, nullptr, host.world().frame);
    const double args[1] = {static_cast<double>(place)};
    rule(Rule::filed, args, {});
}

void TideDirector::clearKeptThings(GameHost& host) {
    World& world = host.world();
    for (ReadyTimers::KeptOwner& owner : readyTimers.keptOwners)
        for (ReadyTimers::KeptList& list : owner.lists) {
            for (const std::uint32_t id : list.ids) {
                ServerObject* o = world.objectById(id);
                if (o && !o->destroyed() && o->deleted == 0)
                    world.deleteObject(*o);
            }
            list.ids.clear();
        }
}

qor::modes::tide::Results TideDirector::resultsSummary() const {
    qor::modes::tide::Results out;
    out.won = won ? 1 : 0;
    out.guardian = guardianCame ? static_cast<std::uint8_t>(1 + (guardianSlain ? 1 : 0)) : 0;
    out.seconds = endedAt != 0 ? clamp16(static_cast<std::int64_t>(endSeconds) + secondsBefore) : 0;
    out.stage = static_cast<std::uint8_t>(std::clamp<std::uint32_t>(stage, 1, 255));
    out.elites = clamp16(elitesSlain);
    out.guardianName = guardianName;
    for (const auto& [key, r] : runners) {
        qor::modes::tide::ResultRunner runner;
        runner.name = r.name;
        runner.level = clamp16(r.level);
        runner.kills = clamp16(r.kills);
        for (const Weapon& w : r.weapons)
            runner.weapons.push_back({w.kind, w.level});
        out.runners.push_back(std::move(runner));
    }
    qor::modes::tide::sortRunners(out.runners);
    if (out.runners.size() > qor::modes::tide::kMostRunners)
        out.runners.resize(qor::modes::tide::kMostRunners);
    out.valid = true;
    return out;
}

} // namespace qor::server

// The ended run filed in the records, players' chat lines read by the
// script, and the picks this system's client sends.
#include "modes/delve/delve_director.h"
#include "modes/delve/delve_words.h"
#include "modes/mapgen/gen_vm.h"
#include "modes/records/delve_records.h"
#include "server/host/game_host.h"
#include "server/world/world.h"

#include <fmt/format.h>
#include <lua.hpp>

#include <ctime>

namespace qor::server {

std::string utf8Of(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto put = [&out](std::uint32_t c) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | c >> 6));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | c >> 12));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | c >> 18));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint32_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            put(0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00u));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            put(0xFFFD); // a lone half
        } else {
            put(u);
        }
    }
    return out;
}

std::string utcDate(std::time_t when) {
    std::tm parts{};
    gmtime_r(&when, &parts);
    return fmt::format("{:04}-{:02}-{:02}", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
}

void DelveDirector::fileRecord() {
    if (options_.records && runDeepest_ > 0 && !party_.empty()) {
        std::int32_t act = 1;
        std::string word;
        rules_->invoke(
            rules_->record, 2,
            [this](lua_State* L) {
                lua_pushnumber(L, runDeepest_);
                lua_pushnumber(L, difficulty_);
                return 2;
            },
            [&](lua_State* L) {
                act = lua_type(L, -2) == LUA_TNUMBER ? checkedInt32(lua_tonumber(L, -2)) : 0;
                if (lua_type(L, -1) == LUA_TSTRING)
                    word = lua_tostring(L, -1);
            });
        DelveRecord record;
        record.depth = runDeepest_;
        record.act = act;
        record.date = utcDate(clock());
        record.difficulty = word;
        for (const auto& [name, classByte] : party_)
            record.party.push_back({name, classByte});
        options_.records->add(std::move(record));
    }
    runDeepest_ = 0;
    party_.clear();
}

bool DelveDirector::onChatRun(GameHost& host, std::uint8_t peer, std::u16string_view text) {
    const auto client = host.clients.find(peer);
    if (client == host.clients.end())
        return false;
    const HostedPlayer& player = client->second;
    ServerObject* unit = host.world().objectById(player.objectId);
    const std::string line = utf8Of(text);
    double kind = 0, argument = 0;
    rules_->invoke(
        rules_->chat, 2,
        [&](lua_State* L) {
            lua_pushlstring(L, line.data(), line.size());
            return 1;
        },
        [&](lua_State* L) {
            kind = lua_type(L, -2) == LUA_TNUMBER ? lua_tonumber(L, -2) : 0;
            argument = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : 0;
        });
    const auto tell = [&](const std::string& reply) {
        if (unit)
            host.tellPlayer(peer, widenText(reply));
    };
    switch (checkedInt32(kind)) {
        case 1:
            if (unit && unit->playerData && !unit->destroyed())
                rules_->call(rules_->records, {static_cast<double>(unit->id)}, {});
            return true;
        case 2: {
            double whom = 0;
            std::string reply;
            const double asked = argument < 0 ? -1 : checkedInt32(argument);
            rules_->invoke(
                rules_->difficultyAsked, 2,
                [&](lua_State* L) {
                    lua_pushlstring(L, player.name.data(), player.name.size());
                    lua_pushnumber(L, asked);
                    return 2;
                },
                [&](lua_State* L) {
                    whom = lua_type(L, -2) == LUA_TNUMBER ? lua_tonumber(L, -2) : 0;
                    if (lua_type(L, -1) == LUA_TSTRING)
                        reply = lua_tostring(L, -1);
                });
            if (whom != 0)
                host.world().textToAll(widenText(reply), 0);
            else
                tell(reply);
            return true;
        }
        case 3: {
            if (!unit)
                return true;
            std::array<std::uint8_t, 8> held{};
            if (const auto it = blessingsHeld_.find(player.name); it != blessingsHeld_.end())
                held = it->second;
            const std::string reply = rules_->text(rules_->blessingsAsked, [&](lua_State* L) {
                pushByteList(L, held);
                return 1;
            });
            tell(reply);
            return true;
        }
        case 4: {
            if (!unit)
                return false;
            const double n = argument;
            const auto blessing = blessingOffers_.find(unit->id);
            const auto fire = campfireOffers_.find(unit->id);
            const auto* offer = blessing != blessingOffers_.end() ? &blessing->second
                                : fire != campfireOffers_.end()   ? &fire->second
                                                                  : nullptr;
            if (!offer || !(n >= 1) || n > static_cast<double>(offer->size()))
                return false;
            const std::uint8_t value = (*offer)[static_cast<std::size_t>(n) - 1].first;
            return blessing != blessingOffers_.end() ? bless(host, peer, *unit, value)
                                                     : upgrade(host, peer, *unit, value);
        }
        default:
            return false;
    }
}

bool DelveDirector::onChat(GameHost& host, std::uint8_t peer, std::u16string_view text) {
    try {
        return onChatRun(host, peer, text);
    } catch (const DelveRuleFailed&) {
        return false;
    } catch (const qor::modes::script::GenerationFailed&) {
        return false;
    }
}

bool DelveDirector::onModeMessageRun(GameHost& host, std::uint8_t peer, std::span<const std::uint8_t> bytes) {
    const auto message = delvemap::readMessage(bytes);
    if (!message || message->payload.empty())
        return false;
    const std::uint8_t value = message->payload[0];
    ServerObject* unit = host.playerObject(peer);
    if (!unit)
        return false;
    if (message->kind == static_cast<std::uint8_t>(delvemap::MessageKind::CampfireChoice))
        return upgrade(host, peer, *unit, value);
    if (message->kind == static_cast<std::uint8_t>(delvemap::MessageKind::AltarChoice))
        return value < 8 && bless(host, peer, *unit, value);
    return false;
}

bool DelveDirector::onModeMessage(GameHost& host, std::uint8_t peer, std::span<const std::uint8_t> bytes) {
    try {
        return onModeMessageRun(host, peer, bytes);
    } catch (const DelveRuleFailed&) {
        return false;
    } catch (const qor::modes::script::GenerationFailed&) {
        return false;
    }
}

} // namespace qor::server

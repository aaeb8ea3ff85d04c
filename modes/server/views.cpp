#include "modes/server/views.h"

#include "modes/script/value_codec.h"
#include "modes/server/toolbox.h"

#include "luau/runtime.h"
#include "qor/strings/text_conversion.h"
#include "server/world/server_object.h"
#include "server/world/text_messages.h"
#include "server/world/world.h"

#include <fmt/format.h>
#include <lua.hpp>

#include <algorithm>

namespace qor::modes::script {

namespace {

constexpr std::size_t kLineUnits = 250;

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

std::uint8_t checkViewPeer(lua_State* L, const char* missing) {
    const std::optional<std::uint8_t> peer = optPeer(L, 1);
    if (!peer)
        ::luaL_argerror(L, 1, missing);
    return *peer;
}

// Entry i of the table at idx as a string: a number as its decimal text,
// anything else empty.
std::string entryText(lua_State* L, int table, int i) {
    lua_rawgeti(L, table, i);
    std::string out;
    const int type = lua_type(L, -1);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        std::size_t size = 0;
        const char* text = lua_tolstring(L, -1, &size);
        out.assign(text, size);
    }
    lua_pop(L, 1);
    return out;
}

void queueText(qor::server::World& world, std::u16string_view line, std::uint32_t unit) {
    world.queueMessage(qor::server::packText16(line, 0), 1, unit);
}

} // namespace

std::u16string cutTextLine(std::u16string text) {
    if (text.size() > kLineUnits)
        text.resize(isHighSurrogate(text[kLineUnits - 1]) ? kLineUnits - 1 : kLineUnits);
    return text;
}

std::vector<std::u16string> textLines(std::string_view text) {
    const std::u16string all = qor::strings::toUtf16(text);
    std::vector<std::u16string> out;
    std::size_t start = 0;
    while (start <= all.size()) {
        std::size_t end = all.find(u'\n', start);
        if (end == std::u16string::npos)
            end = all.size();
        std::u16string_view rest(all.data() + start, end - start);
        while (!rest.empty()) {
            if (rest.size() <= kLineUnits) {
                out.emplace_back(rest);
                break;
            }
            std::size_t cut = rest.substr(1, kLineUnits).rfind(u' ');
            std::size_t piece = 0;
            if (cut != std::u16string_view::npos) {
                piece = cut + 1;
            } else {
                piece = isHighSurrogate(rest[kLineUnits - 1]) ? kLineUnits - 1 : kLineUnits;
            }
            out.emplace_back(rest.substr(0, piece));
            rest.remove_prefix(piece);
            const std::size_t kept = rest.find_first_not_of(u' ');
            rest.remove_prefix(kept == std::u16string_view::npos ? rest.size() : kept);
        }
        start = end + 1;
    }
    return out;
}

bool ScriptedMode::Impl::takeTextBudget(std::int32_t n) {
    const std::uint32_t frame = host ? host->world().frame : 0;
    if (textFrame != frame) {
        textFrame = frame;
        textCount = 0;
    }
    if (textCount + static_cast<std::int64_t>(n) <= kTextBudget) {
        textCount += n;
        return true;
    }
    if (textCount > kTextBudget)
        return false;
    scriptError(fmt::format("over {} text messages in a frame: the rest dropped", kTextBudget));
    textCount = kTextBudget + 1;
    return false;
}

void ScriptedMode::Impl::textToPeer(std::uint8_t peer, std::string_view text) {
    if (!host || isLeaving(peer))
        return;
    const auto player = host->clients.find(peer);
    if (player == host->clients.end())
        return;
    for (const std::u16string& line : textLines(text)) {
        if (!takeTextBudget(1))
            return;
        queueText(host->world(), line, player->second.objectId);
    }
}

void ScriptedMode::Impl::sendViewTo(lua_State* T, int view, std::uint8_t peer, const std::string& text,
                                    std::optional<std::vector<std::uint8_t>>& encoded) {
    auto link = uiPeers.find(peer);
    if (link == uiPeers.end() || !link->second.ready || !link->second.takesViews) {
        textToPeer(peer, text);
        return;
    }
    if (!encoded) {
        encoded.emplace();
        std::string error;
        if (!encodeValue(T, view, *encoded, error, messageValueLimits))
            encoded->clear();
    }
    if (encoded->empty()) {
        textToPeer(peer, text);
        return;
    }
    UiPeer& ui = link->second;
    if (ui.views.empty() && linkBacklog(peer) <= kViewsBacklog) {
        sendModeMessage(peer, UiMessageKind::View, *encoded);
        return;
    }
    ui.views.push_back(ViewEntry{*encoded, text});
    if (ui.views.size() > kMaxViewsQueued) {
        const std::string oldest = std::move(ui.views.front().text);
        ui.views.pop_front();
        textToPeer(peer, oldest);
    }
}

void ScriptedMode::Impl::sendView(lua_State* T, int view, std::optional<std::uint8_t> target, const std::string& text) {
    if (!host)
        return;
    std::optional<std::vector<std::uint8_t>> encoded;
    if (target) {
        sendViewTo(T, view, *target, text, encoded);
        return;
    }
    std::vector<std::uint8_t> peers;
    for (const auto& [peer, player] : host->clients)
        if (!isLeaving(peer))
            peers.push_back(peer);
    for (std::uint8_t peer : peers)
        sendViewTo(T, view, peer, text, encoded);
}

int qorSay(lua_State* L) {
    ScriptedMode::Impl& mode = toolboxMode(L);
    const std::uint8_t peer = checkViewPeer(L, "say: a player's peer (sayAll: everyone)");
    std::size_t size = 0;
    const char* text = luaL_checklstring(L, 2, &size);
    const std::string form(text, size);
    pushSayView(L, form);
    mode.sendView(L, lua_gettop(L), peer, form);
    return 0;
}

int qorSayAll(lua_State* L) {
    std::size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    ScriptedMode::Impl& mode = toolboxMode(L);
    const std::string form(text, size);
    pushSayView(L, form);
    mode.sendView(L, lua_gettop(L), std::nullopt, form);
    return 0;
}

int qorChoice(lua_State* L) {
    ScriptedMode::Impl& mode = toolboxMode(L);
    const std::uint8_t peer = checkViewPeer(L, "choice: a player's peer");
    std::size_t size = 0;
    const char* title = luaL_checklstring(L, 2, &size);
    luaL_checktype(L, 3, LUA_TTABLE);
    const int count = static_cast<int>(lua_objlen(L, 3));
    if (count < 1 || count > 9)
        ::luaL_argerror(L, 3, "choice: 1-9 answers");
    std::string form(title, size);
    lua_createtable(L, 0, 3);
    const int view = lua_gettop(L);
    lua_pushliteral(L, "choice");
    lua_setfield(L, view, "kind");
    lua_pushlstring(L, form.data(), form.size());
    lua_setfield(L, view, "title");
    lua_createtable(L, count, 0);
    for (int i = 1; i <= count; ++i) {
        const std::string answer = entryText(L, 3, i);
        lua_pushlstring(L, answer.data(), answer.size());
        lua_rawseti(L, -2, i);
        form += fmt::format("\n{}) {}", i, answer);
    }
    lua_setfield(L, view, "options");
    form += count == 1 ? std::string("\nSay 1.") : fmt::format("\nSay 1-{}.", count);
    mode.pendingChoices[peer] = count;
    mode.sendView(L, view, peer, form);
    return 0;
}

int qorTable(lua_State* L) {
    ScriptedMode::Impl& mode = toolboxMode(L);
    const std::optional<std::uint8_t> peer = optPeer(L, 1);
    std::size_t size = 0;
    const char* title = luaL_checklstring(L, 2, &size);
    luaL_checktype(L, 3, LUA_TTABLE);
    std::string form(title, size);
    lua_createtable(L, 0, 3);
    const int view = lua_gettop(L);
    lua_pushliteral(L, "table");
    lua_setfield(L, view, "kind");
    lua_pushlstring(L, form.data(), form.size());
    lua_setfield(L, view, "title");
    const int rowCount = std::min(static_cast<int>(lua_objlen(L, 3)), 32);
    lua_createtable(L, rowCount, 0);
    const int rows = lua_gettop(L);
    for (int i = 1; i <= rowCount; ++i) {
        lua_rawgeti(L, 3, i);
        const int entry = lua_gettop(L);
        std::string line;
        if (lua_istable(L, entry)) {
            const int cells = std::min(static_cast<int>(lua_objlen(L, entry)), 16);
            lua_createtable(L, cells, 0);
            for (int c = 1; c <= cells; ++c) {
                const std::string cell = entryText(L, entry, c);
                lua_pushlstring(L, cell.data(), cell.size());
                lua_rawseti(L, -2, c);
                line += (c == 1 ? "" : "  ") + cell;
            }
        } else {
            const int type = lua_type(L, entry);
            if (type == LUA_TSTRING || type == LUA_TNUMBER) {
                std::size_t cellSize = 0;
                const char* cell = lua_tolstring(L, entry, &cellSize);
                line.assign(cell, cellSize);
            }
            lua_createtable(L, 1, 0);
            lua_pushlstring(L, line.data(), line.size());
            lua_rawseti(L, -2, 1);
        }
        lua_rawseti(L, rows, i);
        lua_pop(L, 1);
        form += "\n" + line;
    }
    lua_setfield(L, view, "rows");
    mode.sendView(L, view, peer, form);
    return 0;
}

int qorTell(lua_State* L) {
    qor::server::ServerObject& unit = checkPlayerUnit(L, 1);
    std::size_t size = 0;
    const char* text = luaL_checklstring(L, 2, &size);
    qor::server::World& world = toolboxWorld(L);
    ScriptedMode::Impl& mode = toolboxMode(L);
    if (isLeavingUnit(mode, unit) || !mode.takeTextBudget(1))
        return 0;
    // One message: the text decoded from UTF-8, line feeds kept inside it.
    queueText(world, cutTextLine(qor::strings::toUtf16(std::string_view(text, size))), unit.id);
    return 0;
}

int qorTextToAll(lua_State* L) {
    std::size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    qor::server::World& world = toolboxWorld(L);
    ScriptedMode::Impl& mode = toolboxMode(L);
    const std::u16string line = cutTextLine(qor::strings::toUtf16(std::string_view(text, size)));
    if (!mode.host)
        return 0;
    if (mode.host->noticeClients.empty()) {
        const auto players = std::max<std::int32_t>(1, static_cast<std::int32_t>(mode.host->clients.size()));
        if (mode.takeTextBudget(players))
            world.textToAll(line, 0);
        return 0;
    }
    std::vector<std::uint32_t> units;
    for (const auto& [peer, player] : mode.host->clients)
        if (!mode.isLeaving(peer) && player.inGame)
            units.push_back(player.objectId);
    if (!mode.takeTextBudget(std::max<std::int32_t>(1, static_cast<std::int32_t>(units.size()))))
        return 0;
    const std::vector<std::uint8_t> message = qor::server::packText16(line, 0);
    for (std::uint32_t unit : units)
        world.queueMessage(message, 1, unit);
    return 0;
}

} // namespace qor::modes::script

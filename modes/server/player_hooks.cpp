// Players' events into the mode's hooks, the player table they receive, the
// hook call that every caller shares and the report of script errors.
#include "modes/server/scripted_mode_impl.h"

#include "modes/script/value_codec.h"
#include "modes/server/item_natives.h"
#include "modes/server/toolbox.h"

#include "luau/runtime.h"
#include "qor/strings/text_conversion.h"

#include <fmt/format.h>
#include <lua.hpp>

#include <chrono>

namespace qor::modes::script {

namespace {

// A peer's text as the log shows it: bytes below 0x20 and 0x7F as "?".
std::string printable(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return out;
}

std::uint16_t u16At(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

} // namespace

std::string luaErrorText(lua_State* L) {
    if (L && lua_gettop(L) > 0 && lua_type(L, -1) == LUA_TSTRING)
        return lua_tostring(L, -1);
    return "a Lua error outside the scripts' calls";
}

void ScriptedMode::Impl::recover(lua_State* before, int top, std::string_view name, const std::string& text) {
    lua_State* now = L();
    if (now && now == before)
        lua_settop(now, top);
    else if (now)
        lua_settop(now, 0);
    scriptError(std::string(name) + ": " + text);
}

bool ScriptedMode::Impl::fetchHook(const char* name) {
    lua_State* T = L();
    if (!T || !modeTableRef)
        return false;
    lua_rawgeti(T, LUA_REGISTRYINDEX, modeTableRef);
    luau::lua_rawgetfield(T, -1, name);
    lua_remove(T, -2);
    if (lua_isfunction(T, -1))
        return true;
    lua_pop(T, 1);
    return false;
}

void ScriptedMode::Impl::pushPlayer(lua_State* T, std::uint8_t peer) {
    lua_createtable(T, 0, 4);
    setNumberField(T, "peer", peer);
    if (!host)
        return;
    const auto player = host->clients.find(peer);
    if (player != host->clients.end()) {
        lua_pushlstring(T, player->second.name.data(), player->second.name.size());
        lua_setfield(T, -2, "name");
        setNumberField(T, "unit", player->second.objectId);
    }
    const qor::net::HostTransport::Peer* record = host->clientRecord(peer);
    const bool identified = record && record->extended;
    lua_pushboolean(T, identified);
    lua_setfield(T, -2, "identified");
    // A client's key is the mod's to see only when its manifest asks for keys.
    if (identified && package->manifest.clientKeys && !record->keyDigest.empty()) {
        lua_pushlstring(T, record->keyDigest.data(), record->keyDigest.size());
        lua_setfield(T, -2, "clientKey");
    }
    // A peer the host holds out of play is no player of the game yet: its
    // account and unit's numbers are not the mode's.
    if (player != host->clients.end() && !isLeaving(peer)) {
        const auto& account = player->second.accepted.profileText;
        const qor::server::ServerObject* unit = host->world().objectById(player->second.objectId);
        fillPlayerFields(T, std::string_view(account.data(), account.size()), unit);
    }
}

bool ScriptedMode::Impl::callHook(std::string_view name, int nargs, int nresults) {
    if (halted) {
        lua_pop(L(), nargs + 1);
        return false;
    }
    // A call from a native inside another hook's call is part of that one.
    const bool outermost = hookDepth == 0;
    const std::int64_t cpuBefore = outermost && cpuClock ? cpuClock() : 0;
    const std::int64_t wallBefore = outermost ? clockNow() : 0;
    std::string error;
    bool called = false;
    {
        // Put back also when the call throws (a guard above catches it).
        struct Depth {
            int& depth;
            explicit Depth(int& d) : depth(d) { ++depth; }
            ~Depth() { --depth; }
            Depth(const Depth&) = delete;
            Depth& operator=(const Depth&) = delete;
        } depth(hookDepth);
        called = vm->call(nargs, nresults, error);
    }
    if (!called)
        scriptError(std::string(name) + ": " + error);
    if (!outermost)
        return called;
    // A mode whose hooks keep running to the end of their budget, or that
    // takes a large part of every second however short each call, holds
    // the host's thread and the game with it: it is stopped, and the game
    // goes on without it.
    const bool overran = !called && vm->lastCallSpent();
    const std::optional<std::uint32_t> frame = host ? std::optional(host->world().frame) : std::nullopt;
    HookTime::Call call;
    call.cpuNs = cpuClock ? cpuClock() - cpuBefore : vm->lastCallCpuNs();
    call.waitNs = vm->lastCallWaitNs();
    call.startNs = wallBefore;
    call.endNs = clockNow();
    call.overran = overran;
    call.frame = frame;
    if (std::optional<std::string> why = hookTime.charge(name, call)) {
        halted = true;
        hooks.fill(false);
        const auto& told = context.hostLog ? context.hostLog : context.log;
        if (told)
            told(fmt::format("mode {} stopped: {}; the game goes on without it", package->manifest.id, *why));
    }
    return called;
}

std::int64_t ScriptedMode::Impl::clockNow() const {
    return clock ? clock()
                 : std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                       .count();
}

void ScriptedMode::Impl::modLog(std::string_view line) {
    if (context.log)
        modLogCut(cutModLogLine(line));
}

void ScriptedMode::Impl::modLogCut(std::string line) {
    if (!context.log)
        return;
    std::uint64_t dropped = 0;
    if (!logRate.take(clockNow(), line.size() + 1, dropped))
        return;
    if (dropped > 0)
        context.log("(" + std::to_string(dropped) + " lines of the mod's log held back: too many)");
    context.log(line);
}

void ScriptedMode::Impl::scriptError(std::string text) {
    // An error's text can be any size a script makes: it is kept cut.
    if (text.size() > kMaxModLogLineBytes)
        text = cutModLogLine(text);
    const std::int64_t now = clockNow();
    if (recentErrors.size() > 64)
        recentErrors.clear();
    auto seen = recentErrors.find(text);
    if (seen == recentErrors.end() || now - seen->second > kErrorLogGapNs) {
        recentErrors[text] = now;
        modLogCut("script error: " + text);
    }
    if (errors.size() >= kMaxErrors)
        errors.pop_front();
    errors.push_back(std::move(text));
}

void ScriptedMode::Impl::onJoin(std::uint8_t peer) {
    if (!has(Hook::onJoin) || !fetchHook("onJoin"))
        return;
    pushPlayer(L(), peer);
    callHook("onJoin", 1, 0);
}

void ScriptedMode::Impl::playerReady(std::uint8_t peer) {
    if (!has(Hook::playerReady) || !fetchHook("playerReady"))
        return;
    pushPlayer(L(), peer);
    callHook("playerReady", 1, 0);
}

void ScriptedMode::Impl::onLeave(std::uint8_t peer) {
    pendingChoices.erase(peer);
    uiPeers.erase(peer);
    servicesPeerLeft(*this, peer);
    if (!has(Hook::onLeave) || !fetchHook("onLeave"))
        return;
    pushPlayer(L(), peer);
    callHook("onLeave", 1, 0);
}

bool ScriptedMode::Impl::onChat(std::uint8_t peer, std::u16string_view text) {
    if (text.size() == 1 && text[0] >= u'1' && text[0] <= u'9') {
        const int digit = text[0] - u'0';
        auto choice = pendingChoices.find(peer);
        if (choice != pendingChoices.end() && choice->second >= digit) {
            answerChoice(peer, digit);
            return true;
        }
    }
    if (!has(Hook::onChat) || !fetchHook("onChat"))
        return false;
    lua_State* T = L();
    pushPlayer(T, peer);
    const std::string line = qor::strings::toUtf8(text);
    lua_pushlstring(T, line.data(), line.size());
    if (!callHook("onChat", 2, 1))
        return false;
    const bool taken = lua_toboolean(T, -1) != 0;
    lua_pop(T, 1);
    return taken;
}

void ScriptedMode::Impl::answerChoice(std::uint8_t peer, int index) {
    auto choice = pendingChoices.find(peer);
    if (choice == pendingChoices.end() || index < 1 || index > choice->second)
        return;
    pendingChoices.erase(choice);
    if (!has(Hook::onChoice) || !fetchHook("onChoice"))
        return;
    lua_State* T = L();
    pushPlayer(T, peer);
    lua_pushinteger(T, index);
    callHook("onChoice", 2, 0);
}

void ScriptedMode::Impl::onModeMessage(std::uint8_t peer, std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4 || bytes[0] != kModeUiOpcode)
        return;
    const std::size_t length = u16At(bytes, 2);
    if (length + 4 > bytes.size())
        return;
    auto link = uiPeers.find(peer);
    if (link == uiPeers.end())
        return;
    UiPeer& ui = link->second;
    const std::span<const std::uint8_t> payload = bytes.subspan(4, length);
    switch (static_cast<UiMessageKind>(bytes[1])) {
        case UiMessageKind::Ready:
            ui.ready = true;
            ui.takesViews = !payload.empty() && payload[0] != 0;
            return;
        case UiMessageKind::UiValue: {
            const std::uint32_t frame = host ? host->world().frame : 0;
            if (frame - ui.windowFrame <= 29) {
                // The count stops at the window's 20: a peer that keeps on
                // sending in one window (or a world whose frame stands
                // still) can't run it past its type.
                if (ui.windowCount >= 20)
                    return;
                ++ui.windowCount;
            } else {
                ui.windowFrame = frame;
                ui.windowCount = 1;
            }
            if (!ui.ready || !has(Hook::onUiMessage) || !fetchHook("onUiMessage"))
                return;
            lua_State* T = L();
            pushPlayer(T, peer);
            if (!decodeValue(T, payload.data(), payload.size(), messageValueLimits)) {
                lua_pop(T, 2);
                return;
            }
            callHook("onUiMessage", 2, 0);
            return;
        }
        case UiMessageKind::Answer:
            if (!payload.empty())
                answerChoice(peer, payload[0]);
            return;
        case UiMessageKind::UiFailure: {
            std::string_view text;
            if (payload.size() >= 2) {
                const std::size_t size = u16At(payload, 0);
                if (payload.size() >= 2 + size)
                    text = std::string_view(reinterpret_cast<const char*>(payload.data() + 2), size);
            }
            if (!ui.stopReported) {
                ui.stopReported = true;
                if (context.log)
                    context.log("a player's UI stopped: " + printable(text.substr(0, 200)));
            }
            ui.ready = false;
            ui.takesViews = false;
            return;
        }
        default:
            return;
    }
}

std::optional<std::vector<std::string>> ScriptedMode::Impl::consoleHook(std::string_view line) {
    if (!has(Hook::console) || !fetchHook("console"))
        return std::nullopt;
    lua_State* T = L();
    lua_pushlstring(T, line.data(), line.size());
    if (!callHook("console", 1, 1))
        return std::vector<std::string>{errors.empty() ? std::string() : errors.back()};
    std::optional<std::vector<std::string>> reply;
    const int type = lua_type(T, -1);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        std::size_t size = 0;
        const char* text = lua_tolstring(T, -1, &size);
        reply.emplace(1, std::string(text, size));
    } else if (type == LUA_TTABLE) {
        reply.emplace();
        const bool frozen = luau::pushReadonlyContents(T, -1);
        const int list = lua_gettop(T);
        const int count = std::min(static_cast<int>(lua_objlen(T, list)), 64);
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(T, list, i);
            const int entry = lua_type(T, -1);
            if (entry == LUA_TSTRING || entry == LUA_TNUMBER) {
                std::size_t size = 0;
                const char* text = lua_tolstring(T, -1, &size);
                reply->emplace_back(text, size);
            } else {
                reply->emplace_back();
            }
            lua_pop(T, 1);
        }
        if (frozen)
            lua_pop(T, 1);
    }
    lua_pop(T, 1);
    return reply;
}

bool ScriptedMode::Impl::isLeaving(std::uint8_t peer) const {
    return host && host->noticeClients.count(peer) != 0;
}

void reportScriptError(lua_State* L, std::string_view text) {
    toolboxMode(L).scriptError(std::string(text));
}

bool callModeHook(lua_State* L, const char* name, int nargs, int nresults) {
    return toolboxMode(L).callHook(name, nargs, nresults);
}

} // namespace qor::modes::script

// The UI natives beyond windows: world labels, the tooltip, the mod's and
// the game's sounds, the pointer and our player; and the tooltip's placement
// that the client, the mode screen and the editor share.
#include "modes/client/ui_world_natives.h"

#include "modes/client/ui_window_natives.h"

#include "client/headless_client.h"
#include "luau/runtime.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qor::modes::script {

namespace {

constexpr std::size_t kMaxLabelText = 64;
constexpr std::size_t kMaxTooltipText = 128;
constexpr std::size_t kMaxSoundName = 64;
constexpr std::size_t kMaxPlayerName = 64;

std::uint16_t checkNetCode(lua_State* L, int arg) {
    const double code = luaL_checknumber(L, arg);
    if (!(code >= 1 && code <= 65535) || code != std::floor(code))
        ::luaL_argerror(L, arg, "an object's net code, 1-65535");
    return static_cast<std::uint16_t>(code);
}

// A text argument or slot (a string or a number) cut on a character boundary.
std::string cutText(lua_State* L, int idx, std::size_t limit) {
    std::size_t size = 0;
    const char* text = lua_tolstring(L, idx, &size);
    return cutUtf8(std::string(text, size), limit);
}

std::int32_t readVolume(lua_State* L, int arg) {
    const double volume = luaL_optnumber(L, arg, 100);
    if (std::isnan(volume) || volume < 0)
        return 0;
    return static_cast<std::int32_t>(std::min(volume, 100.0));
}

// A boolean option of a label: present and not a boolean is an error.
bool labelFlag(lua_State* L, int opts, const char* field, const char* message) {
    luau::lua_rawgetfield(L, opts, field);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    if (!lua_isboolean(L, -1))
        ::luaL_argerror(L, 4, message);
    const bool value = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return value;
}

float labelNumber(lua_State* L, int opts, const char* field, float fallback, float low, float high) {
    luau::lua_rawgetfield(L, opts, field);
    float value = fallback;
    if (lua_isnumber(L, -1)) {
        const double read = lua_tonumber(L, -1);
        value = std::isnan(read) ? fallback : static_cast<float>(std::clamp(read, double{low}, double{high}));
    }
    lua_pop(L, 1);
    return value;
}

// label(object, text, colour?, opts?) -> boolean
int uiLabel(lua_State* L) {
    const std::uint16_t netCode = checkNetCode(L, 1);
    ScriptUiClient::Impl& ui = uiClientOf(L);
    luaL_checklstring(L, 2, nullptr);
    UiLabel label;
    label.netCode = netCode;
    label.text = cutText(L, 2, kMaxLabelText);
    label.colour = readColour(L, 3);
    if (!lua_isnoneornil(L, 4)) {
        luaL_checktype(L, 4, LUA_TTABLE);
        luau::pushTableContents(L, 4);
        const int opts = lua_gettop(L);
        luau::lua_rawgetfield(L, opts, "show");
        if (!lua_isnil(L, -1)) {
            const std::string_view show = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "";
            if (show == "always")
                label.show = UiLabel::Always;
            else if (show == "alt")
                label.show = UiLabel::Alt;
            else if (show == "near")
                label.show = UiLabel::Near;
            else
                ::luaL_argerror(L, 4, "show is \"always\", \"alt\" or \"near\"");
        }
        lua_pop(L, 1);
        label.near = labelNumber(L, opts, "near", 150, 0, 2000);
        label.offset = labelNumber(L, opts, "offset", 4, -64, 256);
        if (ui.api >= 4)
            label.keep = labelFlag(L, opts, "keep", "keep is a boolean");
        if (ui.api >= 5)
            label.click = labelFlag(L, opts, "click", "click is a boolean");
        lua_pop(L, 1);
    }
    if (ui.client && ui.client->mapsLoaded != ui.labelsMapLoadsSeen) {
        ui.labelsMapLoadsSeen = ui.client->mapsLoaded;
        ui.labels.clear();
    }
    auto old = std::find_if(ui.labels.begin(), ui.labels.end(), [&](const UiLabel& l) { return l.netCode == netCode; });
    if (old != ui.labels.end()) {
        label.seen = old->seen;
        label.seenType = old->seenType;
        label.setAt = old->seen ? old->setAt : ui.clock;
        *old = std::move(label);
        lua_pushboolean(L, 1);
        return 1;
    }
    if (ui.labels.size() >= kMaxUiLabels) {
        lua_pushboolean(L, 0);
        return 1;
    }
    label.setAt = ui.clock;
    ui.labels.push_back(std::move(label));
    lua_pushboolean(L, 1);
    return 1;
}

int uiClearLabel(lua_State* L) {
    const std::uint16_t netCode = checkNetCode(L, 1);
    ScriptUiClient::Impl& ui = uiClientOf(L);
    std::erase_if(ui.labels, [&](const UiLabel& l) { return l.netCode == netCode; });
    return 0;
}

int uiClearLabels(lua_State* L) {
    uiClientOf(L).labels.clear();
    return 0;
}

[[noreturn]] void badTooltipLine(lua_State* L) {
    ::luaL_argerror(L, 1, "a tooltip's line is { text, colour? }");
    std::abort();
}

// tooltip(lines): this frame's tooltip; only inside draw.
int uiTooltip(lua_State* L) {
    ScriptUiClient::Impl& ui = uiClientOf(L);
    if (ui.drawing < 0)
        luau::luaL_error(L, "a tooltip only in ui.draw");
    luaL_checktype(L, 1, LUA_TTABLE);
    ui.tooltip.clear();
    ui.tooltipSet = true;
    luau::pushTableContents(L, 1);
    const int lines = lua_gettop(L);
    const std::size_t count = std::min<std::size_t>(lua_objlen(L, lines), kMaxUiTooltipLines);
    for (std::size_t i = 1; i <= count; ++i) {
        lua_rawgeti(L, lines, static_cast<int>(i));
        const int entry = lua_gettop(L);
        UiTooltipLine line;
        const int type = lua_type(L, entry);
        if (type == LUA_TSTRING || type == LUA_TNUMBER) {
            line.text = cutText(L, entry, kMaxTooltipText);
        } else if (type == LUA_TTABLE) {
            luau::pushTableContents(L, entry);
            lua_rawgeti(L, -1, 1);
            const int textType = lua_type(L, -1);
            if (textType != LUA_TSTRING && textType != LUA_TNUMBER)
                badTooltipLine(L);
            line.text = cutText(L, -1, kMaxTooltipText);
            lua_pop(L, 1);
            lua_rawgeti(L, -1, 2);
            if (!lua_isnil(L, -1))
                line.colour = readColour(L, lua_gettop(L));
            lua_pop(L, 2);
        } else {
            badTooltipLine(L);
        }
        lua_pop(L, 1);
        ui.tooltip.push_back(std::move(line));
    }
    lua_pop(L, 1);
    return 0;
}

// sound(name, volume?): one of the mod's sounds; only the latest waits.
int uiSound(lua_State* L) {
    ScriptUiClient::Impl& ui = uiClientOf(L);
    std::size_t size = 0;
    const char* name = luaL_checklstring(L, 1, &size);
    const std::int32_t index = ui.assets ? ui.assets->find(std::string_view(name, size), ModAsset::Sound) : -1;
    if (index < 0)
        ::luaL_argerror(L, 1, "no such sound among the mod's assets");
    const std::int32_t volume = readVolume(L, 2);
    std::erase_if(ui.sounds, [](const UiSoundRequest& r) { return !r.game; });
    if (ui.sounds.size() < kMaxUiSounds)
        ui.sounds.push_back(UiSoundRequest{false, index, {}, volume});
    return 0;
}

// gameSound(name, volume?): a sound of the game's own, by its name.
int uiGameSound(lua_State* L) {
    ScriptUiClient::Impl& ui = uiClientOf(L);
    std::size_t size = 0;
    const char* name = luaL_checklstring(L, 1, &size);
    if (size < 1 || size > kMaxSoundName)
        ::luaL_argerror(L, 1, "a sound's name");
    const std::int32_t volume = readVolume(L, 2);
    if (ui.sounds.size() < kMaxUiSounds)
        ui.sounds.push_back(UiSoundRequest{true, -1, std::string(name, size), volume});
    return 0;
}

// mouse() -> window, x, y
int uiMouse(lua_State* L) {
    ScriptUiClient::Impl& ui = uiClientOf(L);
    if (!ui.mouse)
        return 0;
    const auto [x, y] = *ui.mouse;
    const UiWindow* window = findWindowAt(ui.windows, ui.hudShown, x, y);
    if (!window)
        return 0;
    lua_pushlstring(L, window->id.data(), window->id.size());
    lua_pushnumber(L, x - static_cast<float>(window->x));
    lua_pushnumber(L, y - static_cast<float>(window->y));
    return 3;
}

void setIntField(lua_State* L, const char* name, std::int32_t value) {
    lua_pushinteger(L, value);
    lua_setfield(L, -2, name);
}

// player() -> { name, class, level, health, maxHealth, mana, maxMana }
int uiPlayer(lua_State* L) {
    ScriptUiClient::Impl& ui = uiClientOf(L);
    std::optional<UiPlayerInfo> facts = ui.playerOverride;
    if (!facts && ui.client && ui.client->state == qor::client::ClientState::InGame) {
        const qor::client::HeadlessClient& client = *ui.client;
        UiPlayerInfo info;
        info.name = client.profile.name;
        const auto entry = client.world.players.find(client.localPlayerId);
        info.playerClass = entry != client.world.players.end() ? entry->second.playerClass : client.profile.playerClass;
        info.level = client.world.level;
        info.health = client.world.health;
        info.maxHealth = client.world.maxHealth;
        info.mana = client.world.mana;
        info.maxMana = client.world.maxMana;
        facts = std::move(info);
    }
    if (!facts)
        return 0;
    lua_createtable(L, 0, 7);
    const std::string_view name = std::string_view(facts->name).substr(0, kMaxPlayerName);
    lua_pushlstring(L, name.data(), name.size());
    lua_setfield(L, -2, "name");
    lua_pushstring(L, facts->playerClass == 0 ? "warrior" : facts->playerClass == 1 ? "wizard" : "conjurer");
    lua_setfield(L, -2, "class");
    setIntField(L, "level", facts->level);
    setIntField(L, "health", facts->health);
    setIntField(L, "maxHealth", facts->maxHealth);
    setIntField(L, "mana", facts->mana);
    setIntField(L, "maxMana", facts->maxMana);
    return 1;
}

} // namespace

std::string cutUtf8(const std::string& text, std::size_t limit) {
    if (text.size() <= limit)
        return text;
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

UiBox placeTooltip(float px, float py, float w, float h, float marginH, float marginV) {
    if (std::isnan(px) || std::isnan(py))
        px = py = 0;
    if (!(w > 0))
        w = 0;
    if (!(h > 0))
        h = 0;
    if (!(marginH > 0))
        marginH = 0;
    if (!(marginV > 0))
        marginV = 0;
    float x = px + 12, y = py + 16;
    if (x + w > 640 + marginH)
        x = px - 4 - w;
    if (y + h > 480 + marginV)
        y = py - 4 - h;
    // When the box is wider or taller than the view, its left or top edge wins.
    x = std::max(-marginH, std::min(x, 640 + marginH - w));
    y = std::max(-marginV, std::min(y, 480 + marginV - h));
    return UiBox{x, y, w, h};
}

std::span<const UiNative> worldNatives() {
    static constexpr UiNative kNatives[] = {
        {"sound", uiSound, 2},           {"gameSound", uiGameSound, 2},     {"mouse", uiMouse, 2},
        {"player", uiPlayer, 2},         {"tooltip", uiTooltip, 3},         {"label", uiLabel, 3},
        {"clearLabel", uiClearLabel, 3}, {"clearLabels", uiClearLabels, 3},
    };
    return kNatives;
}

} // namespace qor::modes::script

// The UI natives of windows and drawing: opening, moving and closing
// windows, the draws made inside ui.draw, the hit areas of frameless windows
// and the box kept free of the game's top-left icons. Each checks its
// arguments before it changes anything; a failing check raises a Luau error
// that fails the calling hook and so stops the UI.
#include "modes/client/ui_window_natives.h"

#include "modes/client/script_ui_impl.h"

#include "client/headless_client.h"
#include "luau/runtime.h"
#include "modes/mods/assets.h"
#include "qor/things/spells.h"
#include "qor/things/thing_db.h"

#include <lua.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace qor::modes::script {

namespace {

constexpr std::size_t kMaxWindowId = 32;
constexpr std::size_t kMaxWindowTitle = 48;
constexpr std::size_t kMaxDrawText = 256;
constexpr double kCoordinateLimit = 100000;

struct ColourName {
    std::string_view name;
    std::uint8_t r, g, b;
};

constexpr std::array<ColourName, 9> kColours = {{{"gold", 240, 180, 42},
                                                 {"bright", 255, 236, 170},
                                                 {"dim", 150, 128, 92},
                                                 {"grey", 118, 110, 98},
                                                 {"white", 255, 255, 255},
                                                 {"black", 0, 0, 0},
                                                 {"red", 220, 60, 50},
                                                 {"green", 80, 200, 90},
                                                 {"blue", 80, 140, 230}}};

struct AnchorName {
    std::string_view name;
    std::int8_t h, v;
};

constexpr std::array<AnchorName, 9> kAnchors = {{{"center", 0, 0},
                                                 {"topleft", -1, -1},
                                                 {"top", 0, -1},
                                                 {"topright", 1, -1},
                                                 {"left", -1, 0},
                                                 {"right", 1, 0},
                                                 {"bottomleft", -1, 1},
                                                 {"bottom", 0, 1},
                                                 {"bottomright", 1, 1}}};

constexpr const char* kAnchorError =
    "anchor is \"center\", \"topleft\", \"top\", \"topright\", \"left\", \"right\", "
    "\"bottomleft\", \"bottom\" or \"bottomright\"";

constexpr std::uint32_t packColour(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}

constexpr std::uint32_t kGold = packColour(240, 180, 42, 255);

double clampCoordinate(double value) {
    return std::isnan(value) ? 0 : std::clamp(value, -kCoordinateLimit, kCoordinateLimit);
}

std::string_view viewOf(lua_State* L, int idx) {
    std::size_t size = 0;
    const char* text = lua_tolstring(L, idx, &size);
    return {text, size};
}

// Reads t[field] of the contents table at idx as a number (numeric strings
// count); false when it is not one.
bool fieldNumber(lua_State* L, int idx, const char* field, double& out) {
    luau::lua_rawgetfield(L, idx, field);
    const bool is = lua_isnumber(L, -1) != 0;
    if (is)
        out = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return is;
}

// The anchor in t.anchor of the contents table at idx; nil keeps the default.
void readAnchor(lua_State* L, int idx, int arg, std::int8_t& h, std::int8_t& v) {
    luau::lua_rawgetfield(L, idx, "anchor");
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    if (lua_type(L, -1) == LUA_TSTRING) {
        const std::string_view name = viewOf(L, -1);
        for (const AnchorName& anchor : kAnchors)
            if (anchor.name == name) {
                h = anchor.h;
                v = anchor.v;
                lua_pop(L, 1);
                return;
            }
    }
    ::luaL_argerror(L, arg, kAnchorError);
}

// A boolean field; nil keeps the default.
bool readFlag(lua_State* L, int idx, int arg, const char* field, bool fallback) {
    luau::lua_rawgetfield(L, idx, field);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return fallback;
    }
    if (!lua_isboolean(L, -1))
        ::luaL_argerror(L, arg, "frame, clickThrough and hud are booleans");
    const bool value = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return value;
}

void refuseInsideDraw(lua_State* L, const ScriptUiClient::Impl& ui) {
    if (ui.drawing >= 0)
        luau::luaL_error(L, "windows open and close outside ui.draw");
}

UiWindow& drawTarget(lua_State* L) {
    ScriptUiClient::Impl& ui = uiClientOf(L);
    if (ui.drawing < 0 || static_cast<std::size_t>(ui.drawing) >= ui.windows.size())
        luau::luaL_error(L, "drawing only in ui.draw");
    UiWindow& window = ui.windows[static_cast<std::size_t>(ui.drawing)];
    if (window.draws.size() >= kMaxUiDraws)
        luau::luaL_error(L, "over %d draws in a window in one frame", static_cast<int>(kMaxUiDraws));
    return window;
}

// The text size of argument arg: 1 below UI API 5, else 1-4 (default 1).
float readTextSize(lua_State* L, const ScriptUiClient::Impl& ui, int arg) {
    if (ui.api < 5 || lua_isnoneornil(L, arg))
        return 1;
    if (lua_type(L, arg) != LUA_TNUMBER)
        ::luaL_argerror(L, arg, "a text size is 1-4");
    const double size = lua_tonumber(L, arg);
    if (!(size >= 1 && size <= 4))
        ::luaL_argerror(L, arg, "a text size is 1-4");
    return static_cast<float>(size);
}

void addDraw(UiWindow& window, UiDraw draw) {
    window.draws.push_back(std::move(draw));
}

// box(x, y, w, h, colour?) and outline(...).
int shapeDraw(lua_State* L, std::uint8_t kind) {
    UiWindow& window = drawTarget(L);
    UiDraw draw;
    draw.kind = kind;
    draw.x = static_cast<float>(luaL_checknumber(L, 1));
    draw.y = static_cast<float>(luaL_checknumber(L, 2));
    draw.w = static_cast<float>(luaL_checknumber(L, 3));
    draw.h = static_cast<float>(luaL_checknumber(L, 4));
    draw.colour = readColour(L, 5);
    addDraw(window, std::move(draw));
    return 0;
}

int uiBox(lua_State* L) {
    return shapeDraw(L, UiDraw::Box);
}

int uiOutline(lua_State* L) {
    return shapeDraw(L, UiDraw::Outline);
}

// text(text, x, y, colour?, size?)
int uiText(lua_State* L) {
    UiWindow& window = drawTarget(L);
    const ScriptUiClient::Impl& ui = uiClientOf(L);
    std::size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    const double x = luaL_checknumber(L, 2);
    const double y = luaL_checknumber(L, 3);
    const std::uint32_t colour = readColour(L, 4);
    const float textSize = readTextSize(L, ui, 5);
    UiDraw draw;
    draw.kind = UiDraw::Text;
    draw.x = static_cast<float>(x);
    draw.y = static_cast<float>(y);
    draw.colour = colour;
    draw.text.assign(text, std::min(size, kMaxDrawText));
    draw.textSize = textSize;
    addDraw(window, std::move(draw));
    return 0;
}

// textWidth(text, size?) -> integer
int uiTextWidth(lua_State* L) {
    const ScriptUiClient::Impl& ui = uiClientOf(L);
    std::size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    const float textSize = readTextSize(L, ui, 2);
    const std::string_view measured(text, std::min(size, kMaxDrawText));
    const double width = ui.textMeasurer ? ui.textMeasurer(measured) : 6.0 * static_cast<double>(measured.size());
    lua_pushinteger(L, static_cast<lua_Integer>(std::lround(width * textSize)));
    return 1;
}

// line(x1, y1, x2, y2, colour?, width?)
int uiLine(lua_State* L) {
    UiWindow& window = drawTarget(L);
    UiDraw draw;
    draw.kind = UiDraw::Line;
    draw.x = static_cast<float>(clampCoordinate(luaL_checknumber(L, 1)));
    draw.y = static_cast<float>(clampCoordinate(luaL_checknumber(L, 2)));
    draw.w = static_cast<float>(clampCoordinate(luaL_checknumber(L, 3)));
    draw.h = static_cast<float>(clampCoordinate(luaL_checknumber(L, 4)));
    draw.colour = readColour(L, 5);
    const double width = luaL_optnumber(L, 6, 1);
    draw.lineWidth = static_cast<float>(std::isnan(width) || width < 1 ? 1 : std::min(width, 8.0));
    addDraw(window, std::move(draw));
    return 0;
}

// image(name, x, y, w?, h?)
int uiImage(lua_State* L) {
    UiWindow& window = drawTarget(L);
    const ScriptUiClient::Impl& ui = uiClientOf(L);
    std::size_t size = 0;
    const char* name = luaL_checklstring(L, 1, &size);
    const std::int32_t index = ui.assets ? ui.assets->find(std::string_view(name, size), ModAsset::Image) : -1;
    if (index < 0)
        ::luaL_argerror(L, 1, "no such image among the mod's assets");
    const ModAsset& image = ui.assets->assets[static_cast<std::size_t>(index)];
    UiDraw draw;
    draw.kind = UiDraw::Image;
    draw.x = static_cast<float>(luaL_checknumber(L, 2));
    draw.y = static_cast<float>(luaL_checknumber(L, 3));
    draw.w = static_cast<float>(luaL_optnumber(L, 4, image.width));
    draw.h = static_cast<float>(luaL_optnumber(L, 5, image.height));
    draw.index = index;
    addDraw(window, std::move(draw));
    return 0;
}

// thing(typeName, x, y): the type's picture centred on the point.
int uiThing(lua_State* L) {
    UiWindow& window = drawTarget(L);
    const ScriptUiClient::Impl& ui = uiClientOf(L);
    std::size_t size = 0;
    const char* name = luaL_checklstring(L, 1, &size);
    const qor::things::ThingDb* things = ui.thingDb ? ui.thingDb : ui.client ? ui.client->things : nullptr;
    const qor::things::ThingType* type = things ? things->find(std::string_view(name, size)) : nullptr;
    if (!type)
        ::luaL_argerror(L, 1, "no thing type of that name");
    UiDraw draw;
    draw.kind = UiDraw::Thing;
    draw.x = static_cast<float>(luaL_checknumber(L, 2));
    draw.y = static_cast<float>(luaL_checknumber(L, 3));
    draw.index = static_cast<std::int32_t>(type - things->types.data()) + 1;
    addDraw(window, std::move(draw));
    return 0;
}

// The picture number of a spell or ability name; -1 for none.
std::int32_t iconIndex(std::string_view name) {
    if (name.size() <= 5)
        return -1;
    if (name.starts_with("SPELL_")) {
        const std::optional<std::uint32_t> id = qor::things::spellId(name);
        return id && *id != 0 ? static_cast<std::int32_t>(*id) : -1;
    }
    static constexpr std::array<std::string_view, 5> kAbilities = {"ABILITY_BERSERKER_CHARGE", "ABILITY_WARCRY",
                                                                   "ABILITY_HARPOON", "ABILITY_TREAD_LIGHTLY",
                                                                   "ABILITY_EYE_OF_THE_WOLF"};
    if (name.size() > 7 && name.starts_with("ABILITY_"))
        for (std::size_t i = 0; i < kAbilities.size(); ++i)
            if (kAbilities[i] == name)
                return 0x10000 + static_cast<std::int32_t>(i) + 1;
    return -1;
}

// spellIcon(name, x, y, w?, h?): nothing for a name that is no spell or ability.
int uiSpellIcon(lua_State* L) {
    UiWindow& window = drawTarget(L);
    std::size_t size = 0;
    const char* name = luaL_checklstring(L, 1, &size);
    const double x = clampCoordinate(luaL_checknumber(L, 2));
    const double y = clampCoordinate(luaL_checknumber(L, 3));
    const auto side = [](double value) { return std::isnan(value) || value < 0 ? 0.0 : std::min(value, 640.0); };
    const double w = side(luaL_optnumber(L, 4, 0));
    const double h = side(luaL_optnumber(L, 5, 0));
    const std::int32_t index = iconIndex(std::string_view(name, size));
    if (index < 0)
        return 0;
    UiDraw draw;
    draw.kind = UiDraw::SpellIcon;
    draw.x = static_cast<float>(x);
    draw.y = static_cast<float>(y);
    draw.w = static_cast<float>(w);
    draw.h = static_cast<float>(h);
    draw.index = index;
    addDraw(window, std::move(draw));
    return 0;
}

// hitArea(x, y, w, h): a part of a frameless window that takes the pointer.
int uiHitArea(lua_State* L) {
    ScriptUiClient::Impl& ui = uiClientOf(L);
    if (ui.drawing < 0 || static_cast<std::size_t>(ui.drawing) >= ui.windows.size())
        luau::luaL_error(L, "hit areas only in ui.draw");
    const double x = clampCoordinate(luaL_checknumber(L, 1));
    const double y = clampCoordinate(luaL_checknumber(L, 2));
    const double rawW = luaL_checknumber(L, 3);
    const double rawH = luaL_checknumber(L, 4);
    const double w = std::isnan(rawW) || rawW < 0 ? 0 : std::min(rawW, kCoordinateLimit);
    if (std::isnan(rawH) || rawH < 0)
        return 0;
    const double h = std::min(rawH, kCoordinateLimit);
    UiWindow& window = ui.windows[static_cast<std::size_t>(ui.drawing)];
    if (w > 0 && h > 0 && window.hitAreas.size() < kMaxUiHitAreas)
        window.hitAreas.push_back(
            UiHitArea{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)});
    return 0;
}

// hudReserve(box?): the box kept free of the game's top-left icons.
int uiHudReserve(lua_State* L) {
    ScriptUiClient::Impl& ui = uiClientOf(L);
    if (lua_isnoneornil(L, 1)) {
        ui.hudReserve = UiHudReserve{};
        return 0;
    }
    if (!luau::pushTableContents(L, 1))
        ::luaL_argerror(L, 1, "x, y, w and h are numbers");
    const int box = lua_gettop(L);
    double x = 0, y = 0, w = 0, h = 0;
    if (!fieldNumber(L, box, "x", x) || !fieldNumber(L, box, "y", y) || !fieldNumber(L, box, "w", w) ||
        !fieldNumber(L, box, "h", h))
        ::luaL_argerror(L, 1, "x, y, w and h are numbers");
    const auto clampTo = [](double value, double high) { return std::isnan(value) ? 0 : std::clamp(value, 0.0, high); };
    UiHudReserve reserve;
    reserve.x = static_cast<float>(clampTo(x, 640));
    reserve.w = static_cast<float>(clampTo(w, 640));
    reserve.y = static_cast<float>(clampTo(y, 480));
    reserve.h = static_cast<float>(clampTo(h, 480));
    readAnchor(L, box, 1, reserve.anchorH, reserve.anchorV);
    reserve.set = true;
    lua_pop(L, 1);
    ui.hudReserve = reserve;
    return 0;
}

// window(id, spec): opens a window, or moves and re-sizes the open one of that id.
int uiWindow(lua_State* L) {
    ScriptUiClient::Impl& ui = uiClientOf(L);
    refuseInsideDraw(L, ui);
    std::size_t idSize = 0;
    const char* idText = luaL_checklstring(L, 1, &idSize);
    luaL_checktype(L, 2, LUA_TTABLE);
    luau::pushTableContents(L, 2);
    const int spec = lua_gettop(L);

    UiWindow shape;
    shape.id.assign(idText, std::min(idSize, kMaxWindowId));
    luau::lua_rawgetfield(L, spec, "title");
    const int titleType = lua_type(L, -1);
    if (titleType == LUA_TSTRING || titleType == LUA_TNUMBER) {
        const std::string_view title = viewOf(L, -1);
        shape.title.assign(title.data(), std::min(title.size(), kMaxWindowTitle));
    } else {
        shape.title.assign(idText, idSize);
    }
    lua_pop(L, 1);
    if (ui.api >= 3) {
        shape.frame = readFlag(L, spec, 2, "frame", true);
        shape.clickThrough = readFlag(L, spec, 2, "clickThrough", false);
        shape.hud = readFlag(L, spec, 2, "hud", false);
        readAnchor(L, spec, 2, shape.anchorH, shape.anchorV);
    }
    const auto whole = [&](const char* field, std::int32_t fallback) {
        double value = 0;
        if (!fieldNumber(L, spec, field, value) || std::isnan(value))
            return fallback;
        return static_cast<std::int32_t>(std::trunc(std::clamp(value, -kCoordinateLimit, kCoordinateLimit)));
    };
    std::int32_t w = whole("w", 160), h = whole("h", 100), x = whole("x", 20), y = whole("y", 40);
    lua_pop(L, 1);
    if (shape.frame) {
        w = std::clamp(w, 32, 600);
        h = std::clamp(h, 16, 440);
        x = std::max(4, std::min(x, 636 - w));
        y = std::max(20, std::min(y, 476 - h));
    } else {
        w = std::clamp(w, 1, 640);
        h = std::clamp(h, 1, 480);
        x = std::max(0, std::min(x, 640 - w));
        y = std::max(0, std::min(y, 480 - h));
    }
    shape.w = w;
    shape.h = h;
    shape.specX = x;
    shape.specY = y;
    shape.x = x + shape.anchorH * ui.marginH;
    shape.y = y + shape.anchorV * ui.marginV;

    auto open =
        std::find_if(ui.windows.begin(), ui.windows.end(), [&](const UiWindow& w2) { return w2.id == shape.id; });
    if (open != ui.windows.end()) {
        shape.draws = std::move(open->draws);
        shape.hitAreas = std::move(open->hitAreas);
        *open = std::move(shape);
        return 0;
    }
    if (ui.windows.size() >= kMaxUiWindows)
        ::luaL_argerror(L, 1, "at most 8 windows");
    ui.windows.push_back(std::move(shape));
    return 0;
}

// closeWindow(id): the id is cut as window cuts it, so a long id closes the
// window it opened.
int uiCloseWindow(lua_State* L) {
    ScriptUiClient::Impl& ui = uiClientOf(L);
    refuseInsideDraw(L, ui);
    std::size_t size = 0;
    const char* id = luaL_checklstring(L, 1, &size);
    const std::string_view cut(id, std::min(size, kMaxWindowId));
    std::erase_if(ui.windows, [&](const UiWindow& window) { return window.id == cut; });
    return 0;
}

} // namespace

std::uint32_t readColour(lua_State* L, int arg) {
    const int type = lua_type(L, arg);
    if (type == LUA_TNONE || type == LUA_TNIL)
        return kGold;
    if (type == LUA_TSTRING && !lua_isnumber(L, arg)) {
        const std::string_view name = viewOf(L, arg);
        for (const ColourName& colour : kColours)
            if (colour.name == name)
                return packColour(colour.r, colour.g, colour.b, 255);
        ::luaL_argerror(L, arg, "a colour's name: gold, bright, dim, grey, white, black, red, green or blue");
    }
    if (type == LUA_TTABLE) {
        luau::pushTableContents(L, arg);
        std::uint32_t parts[4] = {255, 255, 255, 255};
        for (int slot = 0; slot < 4; ++slot) {
            lua_rawgeti(L, -1, slot + 1);
            if (lua_type(L, -1) == LUA_TNUMBER) {
                const double value = lua_tonumber(L, -1);
                parts[slot] = std::isnan(value) ? 0 : static_cast<std::uint32_t>(std::clamp(value, 0.0, 255.0));
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return packColour(parts[0], parts[1], parts[2], parts[3]);
    }
    return static_cast<std::uint32_t>(::luaL_argerror(L, arg, "a colour: a name or { r, g, b [, a] }"));
}

std::span<const UiNative> windowNatives() {
    static constexpr UiNative kNatives[] = {
        {"window", uiWindow, 1},   {"closeWindow", uiCloseWindow, 1},
        {"box", uiBox, 1},         {"outline", uiOutline, 1},
        {"text", uiText, 1},       {"textWidth", uiTextWidth, 1},
        {"image", uiImage, 2},     {"thing", uiThing, 2},
        {"line", uiLine, 3},       {"spellIcon", uiSpellIcon, 4},
        {"hitArea", uiHitArea, 4}, {"hudReserve", uiHudReserve, 5},
    };
    return kNatives;
}

} // namespace qor::modes::script

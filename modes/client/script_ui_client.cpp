#include "modes/client/script_ui_client.h"

#include "modes/client/script_ui_impl.h"

#include "client/headless_client.h"
#include "luau/runtime.h"
#include "luau/script_output.h"
#include "modes/script/ui_messages.h"
#include "modes/script/value_codec.h"

#include <lua.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <utility>

namespace qor::modes::script {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::array<std::string_view, 30> kKeyNames = {
    "0",      "1",   "2",     "3",  "4",  "5",  "6",  "7",  "8",  "9",  "up", "down", "left", "right", "enter",
    "escape", "tab", "space", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9",   "f10",  "f11",   "f12"};

int frontButton(int button) {
    return button == 2 ? 2 : 1;
}

} // namespace

void appendText(std::vector<std::uint8_t>& out, std::string_view text) {
    const std::size_t size = std::min<std::size_t>(text.size(), 65535);
    appendU16(out, static_cast<std::uint16_t>(size));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size));
}

const qor::things::ThingDb* ScriptUiClient::Impl::things() const {
    return thingDb ? thingDb : client ? client->things : nullptr;
}

std::optional<ScriptUiClient::Impl::FoundThing> ScriptUiClient::Impl::findThing(std::uint16_t netCode) const {
    if (!client)
        return std::nullopt;
    const auto found = client->world.drawables.find(netCode);
    if (found == client->world.drawables.end())
        return std::nullopt;
    return FoundThing{found->second.type, static_cast<float>(found->second.x), static_cast<float>(found->second.y)};
}

lua_State* ScriptUiClient::Impl::L() const {
    return vm ? vm->thread() : nullptr;
}

ScriptUiClient::Impl& uiClientOf(lua_State* L) {
    auto* ui = static_cast<ScriptUiClient::Impl*>(LuauVm::ownerOf(L));
    if (!ui)
        luau::luaL_error(L, "the UI has no client");
    return *ui;
}

void ScriptUiClient::Impl::sendToServer(std::uint8_t kind, std::span<const std::uint8_t> payload) {
    std::optional<std::vector<std::uint8_t>> framed =
        makeModeMessage(kModeUiCode, static_cast<UiMessageKind>(kind), payload);
    if (!framed)
        return;
    if (sink)
        sink(*framed);
    else if (client)
        client->sendReliable(std::move(*framed));
}

void ScriptUiClient::Impl::reportRefusal(std::string_view serverText, std::string localText) {
    std::vector<std::uint8_t> payload;
    appendText(payload, serverText);
    sendToServer(static_cast<std::uint8_t>(UiMessageKind::UiFailure), payload);
    errorText = std::move(localText);
}

void ScriptUiClient::Impl::resetBigValue() {
    bigValue = UiBigValue{};
}

void ScriptUiClient::Impl::stop(const std::string& reason) {
    if (vm && !reason.empty()) {
        std::vector<std::uint8_t> payload;
        appendText(payload, std::string_view(reason).substr(0, kMaxUiFailureText));
        sendToServer(static_cast<std::uint8_t>(UiMessageKind::UiFailure), payload);
    }
    errorText = reason;
    vm.reset();
    scriptRef = 0;
    api = 0;
    hasDraw = hasClick = hasOnMessage = hasOnView = hasKey = false;
    hasDrag = hasMouseUp = hasWheel = hasTick = hasLabelClick = false;
    windows.clear();
    drawing = -1;
    hudReserve = UiHudReserve{};
    received.clear();
    resetBigValue();
    bigPending = 0;
    tooltip.clear();
    tooltipSet = false;
    sounds.clear();
    labels.clear();
}

bool ScriptUiClient::Impl::pushHook(const char* name) {
    lua_State* T = L();
    if (!T || !scriptRef)
        return false;
    lua_rawgeti(T, LUA_REGISTRYINDEX, scriptRef);
    luau::lua_rawgetfield(T, -1, name);
    lua_remove(T, -2);
    if (lua_isfunction(T, -1))
        return true;
    lua_pop(T, 1);
    return false;
}

bool ScriptUiClient::Impl::callHook(const char* name, int nargs, int nresults) {
    std::string error;
    if (vm->call(nargs, nresults, error))
        return true;
    stop(std::string("ui.") + name + ": " + error);
    return false;
}

bool ScriptUiClient::Impl::callInput(const char* name, int nargs) {
    if (!callHook(name, nargs, 1))
        return false;
    lua_State* T = L();
    const bool taken = lua_toboolean(T, -1) != 0;
    lua_pop(T, 1);
    return taken;
}

void ScriptUiClient::Impl::loadScript() {
    vm.reset();
    windows.clear();
    drawing = -1;
    errorText.clear();
    sounds.clear();
    tooltip.clear();
    labels.clear();
    labelsMapLoadsSeen = client ? client->mapsLoaded : 0;
    ++loadCount;

    vm = std::make_unique<LuauVm>(limits);
    vm->setOwner(this);
    luau::setPrintSink(
        vm->state(),
        [](void* ui, std::string_view head, std::size_t size) {
            static_cast<Impl*>(ui)->printed(luau::cutOutputLine(head, size));
        },
        this);
    lua_State* T = vm->thread();
    registerUiNatives(*this, T);
    api = requestedApi;

    std::string error;
    if (!vm->load("ui (" + modeId + ")", source, 1, error)) {
        stop(error);
        return;
    }
    if (!lua_istable(T, -1)) {
        lua_pop(T, 1);
        stop("the UI script must return its table");
        return;
    }
    scriptRef = luau::lua_ref(T, -1);
    const auto function = [&](const char* name) {
        const bool is = luau::lua_rawgetfield(T, -1, name) == LUA_TFUNCTION;
        lua_pop(T, 1);
        return is;
    };
    hasDraw = function("draw");
    hasClick = function("click");
    hasOnMessage = function("onMessage");
    hasOnView = function("onView");
    hasKey = requestedApi >= 2 && function("key");
    hasDrag = requestedApi >= 3 && function("drag");
    hasMouseUp = requestedApi >= 3 && function("mouseUp");
    hasWheel = requestedApi >= 3 && function("wheel");
    hasTick = requestedApi >= 4 && function("tick");
    hasLabelClick = requestedApi >= 5 && function("labelClick");
    lua_pop(T, 1);

    if (pushHook("start") && !callHook("start", 0, 0))
        return;
    const std::uint8_t ready[] = {static_cast<std::uint8_t>(hasOnView ? 1 : 0)};
    sendToServer(static_cast<std::uint8_t>(UiMessageKind::Ready), ready);
}

void ScriptUiClient::Impl::placeWindows() {
    for (UiWindow& window : windows) {
        window.x = window.specX + window.anchorH * marginH;
        window.y = window.specY + window.anchorV * marginV;
    }
}

void ScriptUiClient::Impl::frame(std::uint64_t nowMs) {
    clock = nowMs;
    if (client && client->mapsLoaded != scaledMapLoadsSeen) {
        scaledThings.clear();
        scaledMapLoadsSeen = client->mapsLoaded;
    } else if (!scaledThings.empty() && client) {
        pruneScaledThings();
    }
    if (!vm)
        return;
    const SteadyClock::time_point deadline = SteadyClock::now() + std::chrono::milliseconds(kUiFrameDeadlineMs);
    const auto inTime = [&] { return SteadyClock::now() < deadline; };
    tooltipSet = false;
    pruneLabels();
    bool reachedAll = true;
    try {
        if (hasTick && inTime() && pushHook("tick")) {
            lua_pushnumber(L(), static_cast<double>(nowMs));
            callHook("tick", 1, 0);
        }
        for (int delivered = 0; delivered < kUiValuesPerFrame && !received.empty() && vm && inTime(); ++delivered) {
            UiReceivedValue value = std::move(received.front());
            received.pop_front();
            if (value.kind == static_cast<std::uint8_t>(UiMessageKind::BigValueHeader))
                --bigPending;
            const bool view = value.kind == static_cast<std::uint8_t>(UiMessageKind::View);
            const char* hook = view ? "onView" : "onMessage";
            if (!(view ? hasOnView : hasOnMessage) || !pushHook(hook))
                continue;
            const ValueLimits& valueLimits = value.kind == static_cast<std::uint8_t>(UiMessageKind::BigValueHeader)
                                                 ? storedValueLimits
                                                 : messageValueLimits;
            if (!decodeValue(L(), value.bytes.data(), value.bytes.size(), valueLimits)) {
                lua_pop(L(), 1);
                continue;
            }
            callHook(hook, 1, 0);
        }
        for (std::size_t i = 0; i < windows.size(); ++i) {
            if (!vm || !inTime()) {
                reachedAll = false;
                break;
            }
            UiWindow& window = windows[i];
            window.draws.clear();
            window.hitAreas.clear();
            if (!hasDraw || (window.hud && !hudShown) || !pushHook("draw"))
                continue;
            lua_pushlstring(L(), window.id.data(), window.id.size());
            drawing = static_cast<int>(i);
            callHook("draw", 1, 0);
            drawing = -1;
        }
    } catch (const std::exception& e) {
        drawing = -1;
        stop(std::string("the UI failed: ") + e.what());
        return;
    }
    if (!tooltipSet && (!vm || reachedAll))
        tooltip.clear();
}

ScriptUiClient::ScriptUiClient(qor::client::HeadlessClient& client, LuauVm::Limits limits)
    : impl_(std::make_unique<Impl>()) {
    impl_->client = &client;
    impl_->limits = limits;
    impl_->labelsMapLoadsSeen = client.mapsLoaded;
    Impl* ui = impl_.get();
    std::weak_ptr<int> alive = impl_->aliveToken;
    client.modeHandlers[kModeUiCode] = [ui, alive](std::span<const std::uint8_t> message) {
        if (alive.expired())
            return;
        ui->receive(message);
    };
}

ScriptUiClient::ScriptUiClient(LuauVm::Limits limits) : impl_(std::make_unique<Impl>()) {
    impl_->limits = limits;
}

ScriptUiClient::~ScriptUiClient() = default;

bool ScriptUiClient::setUi(std::string_view modeId, std::string_view modeName, int api, std::string_view source) {
    Impl& ui = *impl_;
    ui.stop({});
    ui.receiving = false;
    ui.modeId = modeId;
    ui.modeName = modeName;
    if (api < 1 || api > kMaxUiApi) {
        ui.errorText = "the UI is for another API";
        return false;
    }
    if (source.size() > kMaxUiSource) {
        ui.errorText = "the UI is over the 256 KB cap";
        return false;
    }
    ui.requestedApi = api;
    ui.source = source;
    ui.sourceLength = static_cast<std::uint32_t>(source.size());
    try {
        ui.loadScript();
    } catch (const std::exception& e) {
        ui.stop(std::string("the UI failed: ") + e.what());
    }
    return ui.vm != nullptr;
}

void ScriptUiClient::loadScript() {
    impl_->loadScript();
}

void ScriptUiClient::stop(const std::string& reason) {
    impl_->stop(reason);
}

void ScriptUiClient::reportRefusal(std::string_view serverText, std::string localText) {
    impl_->reportRefusal(serverText, std::move(localText));
}

void ScriptUiClient::sendToServer(std::uint8_t kind, std::span<const std::uint8_t> payload) {
    impl_->sendToServer(kind, payload);
}

void ScriptUiClient::receive(std::span<const std::uint8_t> message) {
    impl_->receive(message);
}

void ScriptUiClient::frame(std::uint64_t nowMs) {
    impl_->frame(nowMs);
}

// Input: each runs its hook under the same guard as the frame.
namespace {

template <typename Push>
bool runInput(ScriptUiClient::Impl& ui, bool flag, const char* hook, Push push) {
    if (!ui.vm || !flag)
        return false;
    try {
        if (!ui.pushHook(hook))
            return false;
        const int nargs = push(ui.L());
        return ui.callInput(hook, nargs);
    } catch (const std::exception& e) {
        ui.stop(std::string("the UI failed: ") + e.what());
        return false;
    }
}

void pushText(lua_State* L, std::string_view text) {
    lua_pushlstring(L, text.data(), text.size());
}

} // namespace

bool ScriptUiClient::click(std::string_view window, float x, float y, int button) {
    Impl& ui = *impl_;
    if (ui.api == 1 && button != 1)
        return false;
    return runInput(ui, ui.hasClick, "click", [&](lua_State* T) {
        pushText(T, window);
        lua_pushnumber(T, x);
        lua_pushnumber(T, y);
        if (ui.api < 2)
            return 3;
        lua_pushinteger(T, frontButton(button));
        return 4;
    });
}

bool ScriptUiClient::key(std::string_view window, std::string_view keyName) {
    Impl& ui = *impl_;
    if (std::find(kKeyNames.begin(), kKeyNames.end(), keyName) == kKeyNames.end())
        return false;
    return runInput(ui, ui.hasKey, "key", [&](lua_State* T) {
        pushText(T, window);
        pushText(T, keyName);
        return 2;
    });
}

bool ScriptUiClient::drag(std::string_view window, std::uint8_t phase, float x, float y, int button) {
    Impl& ui = *impl_;
    return runInput(ui, ui.hasDrag, "drag", [&](lua_State* T) {
        pushText(T, window);
        pushText(T, phase == 0 ? "start" : phase == 2 ? "end" : "move");
        lua_pushnumber(T, x);
        lua_pushnumber(T, y);
        lua_pushinteger(T, frontButton(button));
        return 5;
    });
}

bool ScriptUiClient::mouseUp(std::string_view window, float x, float y, int button) {
    Impl& ui = *impl_;
    return runInput(ui, ui.hasMouseUp, "mouseUp", [&](lua_State* T) {
        pushText(T, window);
        lua_pushnumber(T, x);
        lua_pushnumber(T, y);
        lua_pushinteger(T, frontButton(button));
        return 4;
    });
}

bool ScriptUiClient::wheel(std::string_view window, float x, float y, int steps) {
    Impl& ui = *impl_;
    if (steps == 0)
        return false;
    return runInput(ui, ui.hasWheel, "wheel", [&](lua_State* T) {
        pushText(T, window);
        lua_pushnumber(T, x);
        lua_pushnumber(T, y);
        lua_pushinteger(T, std::clamp(steps, -10, 10));
        return 4;
    });
}

void ScriptUiClient::labelClick(std::uint16_t netCode) {
    Impl& ui = *impl_;
    runInput(ui, ui.hasLabelClick, "labelClick", [&](lua_State* T) {
        lua_pushinteger(T, netCode);
        return 1;
    });
}

void ScriptUiClient::setTextMeasurer(std::function<std::int32_t(std::string_view)> measurer) {
    impl_->textMeasurer = std::move(measurer);
}

void ScriptUiClient::setSink(std::function<void(std::span<const std::uint8_t>)> sink) {
    impl_->sink = std::move(sink);
}

void ScriptUiClient::setLog(std::function<void(const std::string&)> writer) {
    impl_->logQueue.reset();
    impl_->logWriter = std::move(writer);
}

// A UI script's print: never more than its rate, and never waiting for the
// log's writer (a client whose output is a slow pipe keeps its frames).
void ScriptUiClient::Impl::printed(std::string line) {
    std::uint64_t held = 0;
    if (!printRate.take(static_cast<std::int64_t>(clock), line.size() + 1, held))
        return;
    if (!logQueue) {
        std::function<void(const std::string&)> writer = logWriter;
        if (!writer)
            writer = [](const std::string& text) { qor::writeLineTo(1, text); };
        logQueue = luau::scriptOutputQueue(std::move(writer));
    }
    const std::string prefix = "ui script (" + modeId + "): ";
    if (held > 0)
        logQueue->post(prefix + "(" + std::to_string(held) + " lines of its print held back: too many)");
    logQueue->post(prefix + line);
}

void ScriptUiClient::setMouse(bool has, float x, float y) {
    if (has)
        impl_->mouse = std::make_pair(x, y);
    else
        impl_->mouse.reset();
}

void ScriptUiClient::setHudShown(bool shown) {
    impl_->hudShown = shown;
}

void ScriptUiClient::setMargins(float x, float y) {
    const auto toMargin = [](float value) {
        return value > 0 && value < 100000 ? static_cast<std::int32_t>(std::lround(value)) : 0;
    };
    const std::int32_t h = toMargin(x), v = toMargin(y);
    if (h == impl_->marginH && v == impl_->marginV)
        return;
    impl_->marginH = h;
    impl_->marginV = v;
    impl_->placeWindows();
}

void ScriptUiClient::setThingDb(const qor::things::ThingDb* things) {
    impl_->thingDb = things;
}

void ScriptUiClient::setAssets(std::shared_ptr<const ModAssets> assets) {
    impl_->transfer = UiAssetsTransfer{};
    impl_->transferError.clear();
    impl_->assets = std::move(assets);
}

void ScriptUiClient::setPlayerOverride(std::optional<UiPlayerInfo> player) {
    impl_->playerOverride = std::move(player);
}

void ScriptUiClient::setDrawScale(std::uint16_t netCode, std::uint16_t type, float scale) {
    impl_->setDrawScale(netCode, type, scale);
}

void ScriptUiClient::pruneScaledThings() {
    impl_->pruneScaledThings();
}

void ScriptUiClient::pruneLabels() {
    impl_->pruneLabels();
}

const std::vector<UiLabel>& ScriptUiClient::labels() const {
    return impl_->labels;
}

std::vector<UiSoundRequest> ScriptUiClient::takeSounds() {
    return std::exchange(impl_->sounds, {});
}

const std::vector<DecalEntry>& ScriptUiClient::decals() const {
    return impl_->decals;
}

const std::vector<ScaledThing>& ScriptUiClient::scaledThings() const {
    return impl_->scaledThings;
}

const std::vector<UiWindow>& ScriptUiClient::windows() const {
    return impl_->windows;
}

bool contains(const UiWindow& window, float x, float y) {
    if (!(x >= static_cast<float>(window.x) && x < static_cast<float>(window.x + window.w) &&
          y >= static_cast<float>(window.y) && y < static_cast<float>(window.y + window.h)))
        return false;
    if (window.frame || window.hitAreas.empty())
        return true;
    const float lx = x - static_cast<float>(window.x), ly = y - static_cast<float>(window.y);
    return std::any_of(window.hitAreas.begin(), window.hitAreas.end(),
                       [&](const UiHitArea& a) { return lx >= a.x && lx < a.x + a.w && ly >= a.y && ly < a.y + a.h; });
}

const UiWindow* findWindowAt(const std::vector<UiWindow>& windows, bool hudShown, float x, float y) {
    for (int pass = 0; pass < 2; ++pass) {
        const bool hudPass = pass == 1;
        if (hudPass && !hudShown)
            break;
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            if (!it->clickThrough && it->hud == hudPass && contains(*it, x, y))
                return &*it;
    }
    return nullptr;
}

const UiWindow* ScriptUiClient::windowAt(float x, float y) const {
    return findWindowAt(impl_->windows, impl_->hudShown, x, y);
}

std::optional<UiBox> ScriptUiClient::hudReserveBox() const {
    const UiHudReserve& r = impl_->hudReserve;
    if (!r.set || !impl_->vm)
        return std::nullopt;
    return UiBox{r.x + static_cast<float>(r.anchorH * impl_->marginH),
                 r.y + static_cast<float>(r.anchorV * impl_->marginV), r.w, r.h};
}

const std::vector<UiTooltipLine>& ScriptUiClient::tooltipLines() const {
    return impl_->tooltip;
}

bool ScriptUiClient::hudShown() const {
    return impl_->hudShown;
}

bool ScriptUiClient::running() const {
    return impl_->vm != nullptr;
}

int ScriptUiClient::uiApi() const {
    return impl_->vm ? impl_->api : 0;
}

int ScriptUiClient::loadCount() const {
    return impl_->loadCount;
}

const std::string& ScriptUiClient::modeName() const {
    return impl_->modeName;
}

const std::string& ScriptUiClient::errorText() const {
    return impl_->errorText;
}

const std::shared_ptr<const ModAssets>& ScriptUiClient::assets() const {
    return impl_->assets;
}

} // namespace qor::modes::script

#include "modes/client/ui_preview.h"

#include "modes/client/value_printer.h"
#include "modes/mods/assets.h"
#include "modes/script/ui_messages.h"
#include "modes/script/value_codec.h"

#include "luau/runtime.h"

#include <lua.hpp>

#include <exception>
#include <utility>

namespace qor::modes::script {

namespace {

constexpr std::size_t kMaxTestName = 64;

const std::vector<UiWindow> kNoWindows;
const std::vector<UiTooltipLine> kNoTooltip;
const std::vector<UiLabel> kNoLabels;
const std::string kNoText;

UiPlayerInfo madeUpPlayer() {
    UiPlayerInfo player;
    player.name = "Preview";
    player.playerClass = 0;
    player.level = 1;
    player.health = 100;
    player.maxHealth = 100;
    player.mana = 50;
    player.maxMana = 100;
    return player;
}

} // namespace

UiPreview::UiPreview() = default;
UiPreview::~UiPreview() = default;

void UiPreview::setTextMeasurer(std::function<std::int32_t(std::string_view)> measurer) {
    textMeasurer_ = std::move(measurer);
    if (client_)
        client_->setTextMeasurer(textMeasurer_);
}

void UiPreview::load(const std::string& modeId, const std::string& modeName, std::string_view uiSource,
                     std::optional<std::string_view> previewSource, int uiApi,
                     std::shared_ptr<const ModAssets> assets) {
    log_.clear();
    client_ = std::make_unique<ScriptUiClient>(LuauVm::Limits{});
    client_->setSink([this](std::span<const std::uint8_t> message) { onUiSent(message); });
    if (textMeasurer_)
        client_->setTextMeasurer(textMeasurer_);
    if (things)
        client_->setThingDb(things);
    client_->setPlayerOverride(madeUpPlayer());
    if (assets)
        client_->setAssets(std::move(assets));
    client_->setUi(modeId, modeName, uiApi, uiSource);
    tests.clear();
    testsError.clear();
    if (previewSource)
        loadTests(*previewSource);
}

void UiPreview::loadTests(std::string_view source) {
    try {
        LuauVm vm(LuauVm::Limits{4194304, 1000000, 100, 0, 0});
        lua_State* L = vm.thread();
        std::string error;
        if (!vm.load("ui/preview.luau", source, 1, error)) {
            testsError = error;
            return;
        }
        if (!lua_istable(L, -1)) {
            testsError =
                "preview.luau must return a list of { name = ..., message = ... } or { name = ..., view = ... }";
            return;
        }
        luau::pushTableContents(L, -1);
        const int list = lua_gettop(L);
        const std::size_t count = std::min<std::size_t>(lua_objlen(L, list), kMaxPreviewTests);
        for (std::size_t i = 1; i <= count; ++i) {
            UiPreviewTest test;
            test.name = "#" + std::to_string(i);
            lua_rawgeti(L, list, static_cast<int>(i));
            if (!lua_istable(L, -1)) {
                test.error = "not a table";
                lua_pop(L, 1);
                tests.push_back(std::move(test));
                continue;
            }
            const int entry = lua_gettop(L);
            const int nameType = luau::lua_rawgetfield(L, entry, "name");
            if (nameType == LUA_TSTRING || nameType == LUA_TNUMBER) {
                std::size_t size = 0;
                const char* name = lua_tolstring(L, -1, &size);
                test.name.assign(name, std::min(size, kMaxTestName));
            }
            lua_pop(L, 1);
            luau::lua_rawgetfield(L, entry, "view");
            test.isView = !lua_isnil(L, -1);
            if (!test.isView) {
                lua_pop(L, 1);
                luau::lua_rawgetfield(L, entry, "message");
            }
            if (lua_isnil(L, -1)) {
                test.error = "it has neither a message nor a view";
            } else if (encodeValue(L, -1, test.bytes, test.error, messageValueLimits)) {
                if (test.isView && !lua_istable(L, -1)) {
                    test.bytes.clear();
                    test.error = "a view is a table ({ kind = \"say\", text = ... })";
                }
            } else if (test.isView) {
                test.error += " (a server sends such a view as text)";
            }
            lua_pop(L, 2);
            tests.push_back(std::move(test));
        }
    } catch (const std::exception& e) {
        testsError = std::string("preview.luau: ") + e.what();
    }
}

bool UiPreview::sendTest(std::size_t index) {
    if (!client_ || index >= tests.size() || tests[index].bytes.empty())
        return false;
    const UiPreviewTest& test = tests[index];
    const auto message =
        makeModeMessage(kModeUiCode, test.isView ? UiMessageKind::View : UiMessageKind::Value, test.bytes);
    if (!message)
        return false;
    client_->receive(*message);
    return true;
}

void UiPreview::addLine(std::string line) {
    if (log_.size() < kMaxPreviewLog)
        log_.push_back(std::move(line));
}

void UiPreview::onUiSent(std::span<const std::uint8_t> message) {
    if (message.size() < kModeUiHeaderBytes || message[0] != kModeUiCode)
        return;
    const std::size_t length = static_cast<std::size_t>(message[2] | message[3] << 8);
    if (message.size() - kModeUiHeaderBytes < length || log_.size() >= kMaxPreviewLog)
        return;
    const std::span<const std::uint8_t> payload = message.subspan(kModeUiHeaderBytes, length);
    switch (static_cast<UiMessageKind>(message[1])) {
        case UiMessageKind::Ready:
            addLine(!payload.empty() && payload[0] != 0 ? "ready (it draws views)" : "ready");
            return;
        case UiMessageKind::UiValue:
            addLine("send " + describeBytes(payload));
            return;
        case UiMessageKind::Answer:
            addLine("answer " + std::to_string(payload.empty() ? 0 : payload[0]));
            return;
        case UiMessageKind::UiFailure: {
            std::string line = "failed: ";
            if (payload.size() >= 2) {
                const std::size_t size = static_cast<std::size_t>(payload[0] | payload[1] << 8);
                if (payload.size() - 2 >= size)
                    line.append(reinterpret_cast<const char*>(payload.data() + 2), size);
            }
            addLine(std::move(line));
            return;
        }
        default:
            return;
    }
}

std::vector<std::string> UiPreview::takeLog() {
    if (client_) {
        const std::shared_ptr<const ModAssets>& held = client_->assets();
        for (const UiSoundRequest& sound : client_->takeSounds()) {
            std::string line = sound.game ? "game sound " : "sound ";
            if (!sound.game && held && sound.index >= 0 && static_cast<std::size_t>(sound.index) < held->assets.size())
                line += held->assets[static_cast<std::size_t>(sound.index)].name;
            else
                line += sound.name;
            if (sound.volume != 100)
                line += " at " + std::to_string(sound.volume);
            addLine(std::move(line));
        }
    }
    return std::exchange(log_, {});
}

void UiPreview::frame(std::uint64_t nowMs) {
    if (client_)
        client_->frame(nowMs);
}

bool UiPreview::click(std::string_view window, float x, float y, int button) {
    return client_ && client_->click(window, x, y, button);
}

bool UiPreview::key(std::string_view window, std::string_view keyName) {
    return client_ && client_->key(window, keyName);
}

bool UiPreview::drag(std::string_view window, std::uint8_t phase, float x, float y, int button) {
    return client_ && client_->drag(window, phase, x, y, button);
}

bool UiPreview::mouseUp(std::string_view window, float x, float y, int button) {
    return client_ && client_->mouseUp(window, x, y, button);
}

bool UiPreview::wheel(std::string_view window, float x, float y, int steps) {
    return client_ && client_->wheel(window, x, y, steps);
}

void UiPreview::setMouse(bool has, float x, float y) {
    if (client_)
        client_->setMouse(has, x, y);
}

const std::vector<UiWindow>& UiPreview::windows() const {
    return client_ ? client_->windows() : kNoWindows;
}

const UiWindow* UiPreview::windowAt(float x, float y) const {
    return client_ ? client_->windowAt(x, y) : nullptr;
}

const std::vector<UiTooltipLine>& UiPreview::tooltipLines() const {
    return client_ ? client_->tooltipLines() : kNoTooltip;
}

const std::vector<UiLabel>& UiPreview::labels() const {
    return client_ ? client_->labels() : kNoLabels;
}

int UiPreview::uiApi() const {
    return client_ ? client_->uiApi() : 0;
}

std::shared_ptr<const ModAssets> UiPreview::assets() const {
    return client_ ? client_->assets() : nullptr;
}

bool UiPreview::running() const {
    return client_ && client_->running();
}

const std::string& UiPreview::errorText() const {
    return client_ ? client_->errorText() : kNoText;
}

const std::string& UiPreview::modeName() const {
    return client_ ? client_->modeName() : kNoText;
}

} // namespace qor::modes::script

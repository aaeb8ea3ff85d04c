#pragma once

// The state of a UI script client, shared by its parts: loading and hooks,
// the received messages, the natives.

#include "modes/client/script_ui_client.h"
#include "modes/mods/assets.h"

#include "luau/script_output.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct lua_State;

namespace qor::modes::script {

// A value too large for one message, arriving in pieces.
struct UiBigValue {
    bool active = false;
    std::uint32_t decodedSize = 0;
    std::uint8_t coding = 0;
    std::uint32_t storedSize = 0;
    std::vector<std::uint8_t> buffer;
};

// The assets receiver: the set announced, the assets done and the one
// being filled.
struct UiAssetsTransfer {
    bool active = false;
    std::uint16_t count = 0;
    std::uint32_t imageBytes = 0;
    std::uint32_t soundBytes = 0;
    std::vector<ModAsset> done;
    std::uint64_t imagesSoFar = 0;
    std::uint64_t soundsSoFar = 0;
    ModAsset asset;
    bool pending = false;
    std::uint8_t coding = 0;
    std::uint64_t decodedSize = 0;
    std::uint32_t storedSize = 0;
    std::vector<std::uint8_t> buffer;
};

struct ScriptUiClient::Impl {
    qor::client::HeadlessClient* client = nullptr;
    LuauVm::Limits limits;
    // The message handler holds only a weak reference: once this is gone,
    // messages reaching the network client are ignored.
    std::shared_ptr<int> aliveToken = std::make_shared<int>(0);
    std::function<std::int32_t(std::string_view)> textMeasurer;
    std::function<void(std::span<const std::uint8_t>)> sink;
    std::string modeId;
    std::string modeName;
    std::uint32_t sourceLength = 0;
    std::string source;
    bool receiving = false;
    int requestedApi = 1;
    std::shared_ptr<const ModAssets> assets;
    UiAssetsTransfer transfer;
    std::string transferError;
    std::unique_ptr<LuauVm> vm;
    // Where the script's print goes (the game's log, or the standard output
    // when none is given), bounded in lines and bytes a second and written
    // on the queue's own thread.
    std::function<void(const std::string&)> logWriter;
    std::unique_ptr<qor::LineQueue> logQueue;
    luau::OutputRate printRate;
    void printed(std::string line);
    int scriptRef = 0;
    int api = 0;
    bool hasDraw = false, hasClick = false, hasOnMessage = false, hasOnView = false, hasKey = false, hasDrag = false,
         hasMouseUp = false, hasWheel = false, hasTick = false, hasLabelClick = false;
    std::vector<UiWindow> windows;
    // The window being drawn (an index into windows), only while draw runs.
    int drawing = -1;
    std::deque<UiReceivedValue> received;
    UiBigValue bigValue;
    int bigPending = 0;
    std::uint64_t clock = 0;
    std::string errorText;
    std::optional<std::pair<float, float>> mouse;
    const qor::things::ThingDb* thingDb = nullptr;
    bool hudShown = true;
    std::int32_t marginH = 0, marginV = 0;
    UiHudReserve hudReserve;
    std::vector<UiTooltipLine> tooltip;
    bool tooltipSet = false;
    std::uint32_t labelsMapLoadsSeen = 0;
    int loadCount = 0;
    std::vector<UiLabel> labels;
    std::optional<UiPlayerInfo> playerOverride;
    std::vector<UiSoundRequest> sounds;
    std::vector<DecalEntry> decals;
    std::vector<ScaledThing> scaledThings;
    std::uint32_t scaledMapLoadsSeen = 0;
    WeatherState weather;

    lua_State* L() const;
    void loadScript();
    void stop(const std::string& reason);
    void reportRefusal(std::string_view serverText, std::string localText);
    void sendToServer(std::uint8_t kind, std::span<const std::uint8_t> payload);
    // The dispatch of one received message; receive wraps it.
    void dispatch(std::span<const std::uint8_t> message);
    void receive(std::span<const std::uint8_t> message);
    void resetBigValue();
    // Pushes the script table's hook when it is a function (read raw).
    bool pushHook(const char* name);
    // A protected call of the function below nargs arguments; on failure the
    // UI stops with "ui." + name + ": " + the error.
    bool callHook(const char* name, int nargs, int nresults);
    // Calls an input hook with one result; its truth.
    bool callInput(const char* name, int nargs);
    void placeWindows();
    // The mod's assets (kinds 6-8) and the world effects (9-11, 14, 15).
    void onAssetsMessage(std::uint8_t kind, std::span<const std::uint8_t> payload);
    void failAssets(std::string text);
    void finishAssets();
    void onWorldMessage(std::uint8_t kind, std::span<const std::uint8_t> payload);
    void setDrawScale(std::uint16_t netCode, std::uint16_t type, float scale);
    void pruneScaledThings();
    void pruneLabels();
    const qor::things::ThingDb* things() const;
    // A thing of the client's world by net code: its type and position.
    struct FoundThing {
        std::uint16_t type = 0;
        float x = 0, y = 0;
    };
    std::optional<FoundThing> findThing(std::uint16_t netCode) const;
    void frame(std::uint64_t nowMs);
};

// The window under a point: the last opened first, plain windows over HUD
// pieces, HUD pieces only while the HUD shows; click-through ones never.
const UiWindow* findWindowAt(const std::vector<UiWindow>& windows, bool hudShown, float x, float y);

// The client a native's VM belongs to; raises "the UI has no client".
ScriptUiClient::Impl& uiClientOf(lua_State* L);

// Registers `qor` for the client's requested API on its VM's thread.
void registerUiNatives(ScriptUiClient::Impl& ui, lua_State* L);

// One native of the UI API and the level it comes with.
struct UiNative {
    const char* name;
    int (*function)(lua_State*);
    int sinceApi;
};
std::span<const UiNative> uiNatives();

} // namespace qor::modes::script

#pragma once

// The client side of a scripted mode: the mode's UI script, shipped by the
// host in pieces, runs here in a sandboxed VM of its own. Once a frame and on
// input the front end calls its hooks; what it draws is kept as windows of
// draw records for the mode screen, and it trades script values with the
// server script over the mode UI messages. Everything the host sends (the
// messages and the script itself) is outside input: the sandbox, the caps and
// the budgets are the only guard.
//
// Positions are UI units: the game's 640 x 480 layout, which the front end
// scales and centres; the margins say how far the view reaches beyond it.
// Colours are red in the low byte, then green, blue and alpha.

#include "client/mode_client.h"
#include "modes/script/luau_vm.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor::client {
class HeadlessClient;
}
namespace qor::things {
class ThingDb;
}

namespace qor::modes::script {

struct ModAssets;

inline constexpr std::size_t kMaxUiSource = 262144;
inline constexpr std::size_t kMaxUiWindows = 8;
inline constexpr std::size_t kMaxUiDraws = 2000;
inline constexpr std::size_t kMaxUiHitAreas = 32;
inline constexpr std::size_t kMaxUiReceived = 256;
inline constexpr int kMaxUiBigPending = 8;
inline constexpr int kUiValuesPerFrame = 32;
inline constexpr int kUiFrameDeadlineMs = 30;
inline constexpr std::size_t kMaxUiFailureText = 512;
inline constexpr int kMaxUiApi = 5;

struct UiDraw {
    enum Kind : std::uint8_t { Box = 0, Outline = 1, Text = 2, Image = 3, Thing = 4, Line = 5, SpellIcon = 6 };

    std::uint8_t kind = Box;
    // Top left; a line's first end; a thing's centre.
    float x = 0, y = 0;
    // Size; a line's second end.
    float w = 0, h = 0;
    std::uint32_t colour = 0xFFFFFFFF;
    std::string text;
    // Image number among the mod's assets, thing type number, spell number or
    // 0x10000 + ability number; -1 for kinds without a picture.
    std::int32_t index = -1;
    float lineWidth = 1;
    float textSize = 1;
};

struct UiHitArea {
    float x = 0, y = 0, w = 0, h = 0;
};

struct UiWindow {
    std::string id; // at most 32 bytes
    std::string title;
    // Placed: the spec position moved by the anchor and the margins.
    std::int32_t x = 0, y = 0;
    std::int32_t w = 0, h = 0;
    std::vector<UiDraw> draws;
    bool frame = true;
    bool clickThrough = false;
    bool hud = false;
    std::int8_t anchorH = 0, anchorV = 0;
    std::int32_t specX = 0, specY = 0;
    std::vector<UiHitArea> hitAreas;
};

struct UiHudReserve {
    float x = 0, y = 0, w = 0, h = 0;
    std::int8_t anchorH = 0, anchorV = 0;
    bool set = false;
};

struct UiBox {
    float x = 0, y = 0, w = 0, h = 0;
};

struct UiTooltipLine {
    std::string text;
    std::uint32_t colour = 0xFFFFFFFF;
};

// A text label over a thing of the world.
struct UiLabel {
    enum Show : std::uint8_t { Always = 0, Alt = 1, Near = 2 };

    std::uint16_t netCode = 0;
    std::string text; // at most 64 bytes
    std::uint32_t colour = 0xFFFFFFFF;
    std::uint8_t show = Always;
    float near = 150;
    float offset = 4;
    // Kept while its thing is out of the client's world.
    bool keep = false;
    // A left click on it goes to the labelClick hook, never to the game.
    bool click = false;
    std::uint8_t seen = 0;
    std::uint16_t seenType = 0;
    std::uint64_t setAt = 0;
};

// A sound the UI asked for: one of the game's by name, or one of the mod's.
struct UiSoundRequest {
    bool game = false;
    std::int32_t index = -1;
    std::string name;
    std::int32_t volume = 100;
};

struct UiPlayerInfo {
    std::string name;
    std::uint8_t playerClass = 0; // 0 warrior, 1 wizard, 2 conjurer
    std::int32_t level = 0, health = 0, maxHealth = 0, mana = 0, maxMana = 0;
};

// The host's weather as the client keeps it.
struct WeatherState {
    std::uint8_t kind = 0; // 0 none, 1 rain, 2 snow, 3 storm
    std::uint8_t strength = 0;
    std::uint16_t windAngle = 0;
    std::uint8_t windSpeed = 0;
    std::uint16_t fade = 0;
    // Moves with every change; the front end fades to the new weather then.
    std::uint32_t changes = 0;
    std::uint32_t mapLoadsSeen = 0;
};

// A thing the host draws at another scale.
struct ScaledThing {
    std::uint16_t netCode = 0;
    std::uint16_t type = 0;
    float scale = 1;
    std::uint8_t seen = 0;
    std::uint8_t lost = 0;
    std::uint8_t scalesBurst = 1;
    std::uint8_t burstRadius = 0;
    float x = 0, y = 0;
    std::uint64_t setAt = 0;
    std::uint64_t lostAt = 0;
};

// One of the mod's pictures laid on the floor.
struct DecalEntry {
    std::uint16_t id = 0;
    std::uint16_t asset = 0;
    std::uint16_t x = 0, y = 0;
    std::uint16_t size = 64;
    std::uint8_t colour[4] = {255, 255, 255, 255};
    std::uint8_t flags = 0; // bit 0 glow, bit 1 the pulse scales the size
    std::int16_t spin = 0;
    std::uint8_t pulseAmount = 0;
    std::uint16_t pulsePeriod = 0;
    std::uint16_t follow = 0;
};

inline constexpr std::size_t kMaxUiLabels = 128;
inline constexpr std::size_t kMaxUiTooltipLines = 16;
inline constexpr std::size_t kMaxUiSounds = 16;
inline constexpr std::size_t kMaxScaledThings = 256;
inline constexpr std::size_t kMaxUiDecals = 64;

// A value from the server waiting for the script: its kind (3 a value, 4 a
// view, 12 a big value) and its encoded bytes.
struct UiReceivedValue {
    std::uint8_t kind = 0;
    std::vector<std::uint8_t> bytes;
};

class ScriptUiClient : public qor::modes::ClientMode {
public:
    struct Impl;

    // Serves a network client: takes over its handler of the mode UI messages.
    ScriptUiClient(qor::client::HeadlessClient& client, LuauVm::Limits limits);
    // No network client (the mod editor's preview).
    explicit ScriptUiClient(LuauVm::Limits limits);
    ~ScriptUiClient() override;
    ScriptUiClient(const ScriptUiClient&) = delete;
    ScriptUiClient& operator=(const ScriptUiClient&) = delete;

    // Loading and stopping.
    bool setUi(std::string_view modeId, std::string_view modeName, int api, std::string_view source);
    void loadScript();
    void stop(const std::string& reason);
    void reportRefusal(std::string_view serverText, std::string localText);
    void sendToServer(std::uint8_t kind, std::span<const std::uint8_t> payload);
    // One whole mode message, opcode first.
    void receive(std::span<const std::uint8_t> message);

    // Per frame and input; positions in the window's own units.
    void frame(std::uint64_t nowMs);
    bool click(std::string_view window, float x, float y, int button);
    bool key(std::string_view window, std::string_view keyName);
    bool drag(std::string_view window, std::uint8_t phase, float x, float y, int button);
    bool mouseUp(std::string_view window, float x, float y, int button);
    bool wheel(std::string_view window, float x, float y, int steps);
    void labelClick(std::uint16_t netCode);

    // Set by the front end or the preview.
    void setTextMeasurer(std::function<std::int32_t(std::string_view)> measurer);
    void setSink(std::function<void(std::span<const std::uint8_t>)> sink);
    // Where the script's print lines go (the game's log); the writer runs on
    // a thread of its own and may be slow. Unset: the standard output.
    void setLog(std::function<void(const std::string&)> writer);
    void setMouse(bool has, float x, float y);
    void setHudShown(bool shown);
    void setMargins(float x, float y);
    void setThingDb(const qor::things::ThingDb* things);
    void setAssets(std::shared_ptr<const ModAssets> assets);
    void setPlayerOverride(std::optional<UiPlayerInfo> player);
    // The list update of a draw-scale message.
    void setDrawScale(std::uint16_t netCode, std::uint16_t type, float scale);
    // The upkeep of every frame (the frame runs them).
    void pruneScaledThings();
    void pruneLabels();

    // Read by the front end or the preview.
    const std::vector<UiWindow>& windows() const;
    const UiWindow* windowAt(float x, float y) const;
    std::optional<UiBox> hudReserveBox() const;
    const std::vector<UiTooltipLine>& tooltipLines() const;
    const std::vector<UiLabel>& labels() const;
    std::vector<UiSoundRequest> takeSounds();
    const std::vector<DecalEntry>& decals() const;
    const std::vector<ScaledThing>& scaledThings() const;
    // The scale of the scaled thing nearest a burst at (x, y), if any (it may
    // leave the list as it is found).
    std::optional<float> scaleNear(std::optional<std::uint8_t> burstRadius, float x, float y);
    // The host's weather; a new map clears it first.
    const WeatherState& weather();
    bool hudShown() const;
    bool running() const;
    int uiApi() const;
    int loadCount() const;
    const std::string& modeName() const;
    const std::string& errorText() const;
    const std::shared_ptr<const ModAssets>& assets() const;

    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// Whether the point (UI units) is over the window: framed windows and
// frameless ones without hit areas anywhere in their box, others only in a
// hit area.
bool contains(const UiWindow& window, float x, float y);

// The top left of a tooltip box of w x h at the pointer (px, py), kept on the
// view; all in UI units.
UiBox placeTooltip(float px, float py, float w, float h, float marginH, float marginV);

// Appends a text field: a 16-bit byte count (cut to 65535), then the bytes.
void appendText(std::vector<std::uint8_t>& out, std::string_view text);

} // namespace qor::modes::script

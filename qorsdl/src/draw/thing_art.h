#pragma once

#include "qorsdl/src/draw/animation_frames.h"

#include "qor/things/draw_data.h"
#include "qor/things/images.h"
#include "qor/things/thing_db.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qorsdl {

// What the front end needs to draw one thing type: its parsed draw data and
// the drawing-related values of its text lines. Immutable once built.
struct TypeArt {
    std::string name;
    int wornKind = 0; // 1 held like a weapon, 2 worn like armour
    std::array<float, 2> halfSize{};
    float z = 0;
    qor::things::DrawData draw;
    std::optional<qor::things::ImageRef> defaultImage;
    std::uint32_t classes = 0;
    std::uint32_t subclasses = 0;
    std::string xfer;
    float lightIntensity = 0;
    std::array<std::uint8_t, 3> lightColor{255, 255, 255};
    std::uint16_t lightDirection = 0;
    std::uint16_t lightPenumbra = 0;
    bool lightDirected = false;
    bool flicker = false;
    bool editVisible = false;
    bool visibleEnable = false;
    std::string drawName;
    std::string clientUpdate;
    std::uint8_t specialDraw = 0;
    std::uint8_t updateKind = 0;
    bool clientUpdated = false;
    bool shadow = false;
    bool sightDestroy = false;
    bool below = false;
    bool hanging = false;
    bool flat = false;
    bool standardDraw = false;
    bool isGhost = false;
    bool isPolyp = false;
    float extentRadius = 0;
    bool extentIsBox = false;
    std::array<float, 2> extentSize{};
    float zBottom = 0;
    float zTop = 0;
    bool isShadowOrBridge = false;
    bool isObelisk = false;
    bool isShield = false;

    // The image for this state; null when there is none to draw.
    const qor::things::ImageRef* frame(const AnimState& state) const;
    // The frame for callers without a facing or state (inventory, HUD, editor).
    const qor::things::ImageRef* frameFor(std::uint16_t phase, std::uint16_t imageOverride, std::uint16_t slaveOverride,
                                          bool animating, std::int32_t flags, double start, double now) const;
    // The alpha of a fading animation, nothing for others.
    std::optional<std::uint8_t> fadeAlpha(const AnimState& state) const;
    // The loop drawn over a monster generator.
    const qor::things::ImageRef* generatorOverlay(const AnimState& state) const;
    // Every image of the draw data but the player states': the default
    // image, static images, plain animations, the facing animation, monster
    // states and state animations, in that order.
    void forEachImage(const std::function<void(const qor::things::ImageRef&)>& visit) const;

private:
    const qor::things::ImageRef* fallback() const { return defaultImage ? &*defaultImage : nullptr; }
};

// Every thing type's art, built on first request and kept; types that cannot
// be drawn are remembered as such. Main thread only.
class ThingArt {
public:
    explicit ThingArt(const qor::things::ThingDb& things) : things_(things) {}
    ThingArt(const ThingArt&) = delete;
    ThingArt& operator=(const ThingArt&) = delete;

    // Null for 0, numbers beyond the type count and undrawable types.
    const TypeArt* byType(std::uint16_t typeNumber);
    const TypeArt* byName(std::string_view name);
    // The entry of a name (empty: no art), built when new.
    const std::optional<TypeArt>* makeTypeArt(std::string_view name);

private:
    const qor::things::ThingDb& things_;
    std::map<std::string, std::optional<TypeArt>, std::less<>> byName_;
    std::vector<const std::optional<TypeArt>*> byNumber_;
};

// One decimal integer after spaces and tabs; 0 when none parses.
int parseInt(std::string_view text);
// Up to two integers separated by spaces or tabs; reading stops at the first
// that fails, missing ones are 0.
std::pair<int, int> parseIntPair(std::string_view text);

} // namespace qorsdl

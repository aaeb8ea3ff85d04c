#include "qorsdl/src/draw/thing_art.h"

#include "qorsdl/src/draw/degrees_to_turns.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <charconv>
#include <exception>

namespace qorsdl {
namespace {

constexpr std::uint32_t kLightClass = 1u << 19;
constexpr std::uint32_t kImmobileClass = 1u << 22;
constexpr std::uint32_t kVisibleEnableClass = 1u << 23;
constexpr std::uint32_t kPickupClass = 1u << 31;

constexpr std::string_view kSpecialDraws[] = {
    "DoorDraw",    "NPCDraw",           "MaidenDraw",         "MonsterDraw", "FlagDraw",
    "SlaveDraw",   "PressurePlateDraw", "HarpoonDraw",        "MagicDraw",   "MagicMissileDraw",
    "PixieDraw",   "SpiderSpitDraw",    "PlayerWaypointDraw", "ArrowDraw",   "WeakArrowDraw",
    "LevelUpDraw", "OblivionUpDraw",    "BlueRainDraw",       "BoulderDraw", "MonsterGeneratorDraw",
    "GlyphDraw"};

constexpr std::string_view kClientUpdates[] = {"FistUpdateDraw",
                                               "MeteorUpdateDraw",
                                               "PitifulFireballUpdateDraw",
                                               "WeakFireballUpdateDraw",
                                               "FireballUpdateDraw",
                                               "StrongFireballUpdateDraw",
                                               "TitanFireballUpdateDraw",
                                               "MagicMissileUpdateDraw",
                                               "MagicUpdateDraw",
                                               "SparkleTrailUpdateDraw",
                                               "DeathBallUpdateDraw",
                                               "DeathBallFragmentUpdateDraw",
                                               "DeathBallChargeUpdateDraw",
                                               "TeleportWakeUpdateDraw",
                                               "ManaBombChargeClientUpdate",
                                               "CloudUpdateDraw",
                                               "SmallCloudUpdateDraw",
                                               "VortexSourceClientUpdate"};

constexpr std::string_view kStandardDraws[] = {"StaticDraw",
                                               "StaticRandomDraw",
                                               "DoorDraw",
                                               "AnimateDraw",
                                               "ConditionalAnimateDraw",
                                               "MonsterGeneratorDraw",
                                               "VectorAnimateDraw",
                                               "MonsterDraw",
                                               "MaidenDraw",
                                               "AnimateStateDraw",
                                               "PlayerDraw",
                                               "SlaveDraw",
                                               "GlyphDraw",
                                               "BoulderDraw",
                                               "WeaponDraw",
                                               "ArmorDraw",
                                               "WeaponAnimateDraw",
                                               "ArmorAnimateDraw",
                                               "FlagDraw",
                                               "BaseDraw",
                                               "NPCDraw",
                                               "SphericalShieldDraw",
                                               "SummonEffectDraw",
                                               "ReleasedSoulDraw",
                                               "ArrowDraw",
                                               "WeakArrowDraw",
                                               "HarpoonDraw"};

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// One integer after blanks: the value and where reading stopped, or nothing.
std::optional<int> readInt(std::string_view& text) {
    std::size_t at = 0;
    while (at < text.size() && isBlank(text[at]))
        ++at;
    int value = 0;
    auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (error != std::errc())
        return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

std::string_view valueOr(std::optional<std::string_view> value) {
    return value ? *value : std::string_view{};
}

int worn(std::string_view drawName) {
    if (drawName == "WeaponDraw" || drawName == "WeaponAnimateDraw" || drawName == "FlagDraw")
        return 1;
    if (drawName == "ArmorDraw" || drawName == "ArmorAnimateDraw")
        return 2;
    return 0;
}

template <std::size_t N>
std::uint8_t numberIn(const std::string_view (&table)[N], std::string_view name) {
    for (std::size_t i = 0; i < N; ++i)
        if (table[i] == name)
            return static_cast<std::uint8_t>(i + 1);
    return 0;
}

TypeArt buildTypeArt(const qor::things::ThingType& type, std::string_view name) {
    TypeArt art;
    art.name = std::string(name);
    art.draw = qor::things::DrawData(*type.draw);
    art.wornKind = worn(type.draw->kindName);
    art.defaultImage = art.draw.firstImage();

    if (auto size = type.lastField("SIZE")) {
        auto [a, b] = parseIntPair(*size);
        art.halfSize = {static_cast<float>(a / 2), static_cast<float>(b / 2)};
    }
    if (auto z = type.lastField("Z"))
        art.z = static_cast<float>(parseInt(*z));

    // FLAGS: substrings anywhere, and tokens between plus signs as they stand.
    const auto flagsLine = type.field("FLAGS");
    const std::string_view flags = valueOr(flagsLine);
    art.editVisible = flags.find("EDIT_VISIBLE") != std::string_view::npos;
    art.flicker = flags.find("FLICKER") != std::string_view::npos;
    art.shadow = flags.find("SHADOW") != std::string_view::npos;
    art.below = flags.find("BELOW") != std::string_view::npos;
    bool airborne = false, noCollide = false, allowOverlap = false, ownerVisible = false;
    for (std::size_t start = 0; flagsLine && start <= flags.size();) {
        std::size_t plus = flags.find('+', start);
        if (plus == std::string_view::npos)
            plus = flags.size();
        const std::string_view token = flags.substr(start, plus - start);
        airborne |= token == "AIRBORNE";
        noCollide |= token == "NO_COLLIDE";
        allowOverlap |= token == "ALLOW_OVERLAP";
        ownerVisible |= token == "OWNER_VISIBLE";
        art.sightDestroy |= token == "SIGHT_DESTROY";
        start = plus + 1;
    }
    art.hanging = flagsLine && airborne && noCollide;

    if (auto extent = type.lastField("EXTENT")) {
        const std::size_t space = extent->find(' ');
        if (space != std::string_view::npos) {
            const std::string_view shape = extent->substr(0, space);
            auto [a, b] = parseIntPair(extent->substr(space + 1));
            if (shape == "CIRCLE") {
                art.extentRadius = static_cast<float>(a);
                art.extentSize = {static_cast<float>(a), static_cast<float>(b)};
            } else if (shape == "BOX") {
                art.extentRadius = static_cast<float>(std::max(a, b) / 2);
                art.extentIsBox = true;
                art.extentSize = {static_cast<float>(a), static_cast<float>(b)};
            }
        }
    }
    if (auto zsize = type.lastField("ZSIZE")) {
        auto [a, b] = parseIntPair(*zsize);
        art.zBottom = static_cast<float>(a);
        art.zTop = static_cast<float>(std::max(a, b));
    }
    if (auto intensity = type.lastField("LIGHTINTENSITY")) {
        float value = 0;
        auto [end, error] = std::from_chars(intensity->data(), intensity->data() + intensity->size(), value);
        (void)end;
        art.lightIntensity = error == std::errc() ? value : 0;
    }
    if (auto colour = type.lastField("LIGHTCOLOR")) {
        std::string_view rest = *colour;
        art.lightColor = {0, 0, 0};
        for (std::size_t i = 0; i < 3; ++i) {
            auto value = readInt(rest);
            if (!value)
                break;
            art.lightColor[i] = static_cast<std::uint8_t>(std::clamp(*value, 0, 255));
        }
    }
    const auto penumbraLine = type.lastField("LIGHTPENUMBRA");
    const int penumbra = penumbraLine ? parseInt(*penumbraLine) : 0;
    art.lightPenumbra = penumbra >= 0 && penumbra <= 179 ? static_cast<std::uint16_t>(degreesToTurns(penumbra)) : 0;
    const auto directionLine = type.lastField("LIGHTDIRECTION");
    const int direction = directionLine ? parseInt(*directionLine) : -1;
    if (direction >= 0 && direction <= 359) {
        art.lightDirection = static_cast<std::uint16_t>(degreesToTurns(direction));
        art.lightDirected = true;
    } else {
        art.lightPenumbra = 0;
    }
    auto xfer = type.field("XFER");
    art.xfer = xfer ? std::string(*xfer) : std::string("DefaultXfer");
    art.drawName = type.draw->kindName;
    art.clientUpdate = std::string(valueOr(type.field("CLIENTUPDATE")));
    art.specialDraw = numberIn(kSpecialDraws, art.drawName);
    // The table starts at 2; 1 is a client update of another name.
    const std::uint8_t listed = numberIn(kClientUpdates, art.clientUpdate);
    art.updateKind = art.clientUpdate.empty() ? 0 : listed ? static_cast<std::uint8_t>(listed + 1) : 1;
    art.clientUpdated = !art.clientUpdate.empty() || art.drawName.find("Magic") != std::string::npos ||
                        (art.specialDraw >= 11 && art.specialDraw <= 18);
    art.classes = type.classBits();
    art.subclasses = type.subclassBits();
    if (type.field("WEIGHT"))
        art.classes |= kPickupClass;
    art.visibleEnable = (art.classes & kVisibleEnableClass) != 0;
    art.flat = !art.editVisible && art.below && (art.drawName == "StaticDraw" || art.drawName == "StaticRandomDraw") &&
               (art.classes & (kPickupClass | kVisibleEnableClass)) == 0 &&
               (noCollide || allowOverlap || (art.classes & kImmobileClass) != 0) && !ownerVisible;
    art.standardDraw = numberIn(kStandardDraws, art.drawName) != 0;
    if (name.size() == 5) {
        art.isGhost = name == "Ghost";
        art.isPolyp = name == "Polyp";
    } else if (name.size() > 5) {
        art.isShadowOrBridge =
            name.find("Shadow") != std::string_view::npos || name.find("Bridge") != std::string_view::npos;
        art.isObelisk = name.find("Obelisk") != std::string_view::npos;
        art.isShield = name.find("Shield") != std::string_view::npos;
    }
    return art;
}

bool drawable(const TypeArt& art) {
    return art.draw.kind == qor::things::DrawKind::PlayerStates ||
           (art.draw.kind == qor::things::DrawKind::Unknown && art.drawName != "NoDraw") || art.defaultImage ||
           (art.classes & kLightClass) != 0 || !art.clientUpdate.empty();
}

} // namespace

int parseInt(std::string_view text) {
    return readInt(text).value_or(0);
}

std::pair<int, int> parseIntPair(std::string_view text) {
    std::pair<int, int> out{0, 0};
    auto a = readInt(text);
    if (!a)
        return out;
    out.first = *a;
    // The second must be set apart by a blank.
    if (text.empty() || !isBlank(text.front()))
        return out;
    if (auto b = readInt(text))
        out.second = *b;
    return out;
}

const std::optional<TypeArt>* ThingArt::makeTypeArt(std::string_view name) {
    if (auto found = byName_.find(name); found != byName_.end())
        return &found->second;
    std::optional<TypeArt> art;
    const qor::things::ThingType* type = things_.find(name);
    if (type && type->draw) {
        try {
            TypeArt built = buildTypeArt(*type, name);
            if (drawable(built))
                art = std::move(built);
        } catch (const std::exception& e) {
            SDL_Log("%.*s: %s", static_cast<int>(name.size()), name.data(), e.what());
        }
    }
    return &byName_.emplace(std::string(name), std::move(art)).first->second;
}

const TypeArt* ThingArt::byName(std::string_view name) {
    const std::optional<TypeArt>* entry = makeTypeArt(name);
    return *entry ? &**entry : nullptr;
}

const TypeArt* ThingArt::byType(std::uint16_t typeNumber) {
    if (typeNumber == 0 || typeNumber > things_.types.size())
        return nullptr;
    if (typeNumber >= byNumber_.size())
        byNumber_.resize(things_.types.size() + 1, nullptr);
    const std::optional<TypeArt>*& slot = byNumber_[typeNumber];
    if (!slot)
        slot = makeTypeArt(things_.types[typeNumber - 1u].name);
    return *slot ? &**slot : nullptr;
}

} // namespace qorsdl

namespace qorsdl {

void TypeArt::forEachImage(const std::function<void(const qor::things::ImageRef&)>& visit) const {
    if (defaultImage)
        visit(*defaultImage);
    for (const auto& image : draw.images)
        visit(image);
    for (const auto& animation : draw.animations)
        for (const auto& frame : animation.frames)
            visit(frame);
    auto facings = [&](const qor::things::FacingFrames& lists) {
        for (const auto& list : lists)
            for (const auto& frame : list)
                visit(frame);
    };
    if (draw.facingAnimation)
        facings(draw.facingAnimation->facings);
    for (const auto& state : draw.monsterStates)
        if (state)
            facings(state->animation.facings);
    for (const auto& animation : draw.slotAnimations)
        if (animation)
            for (const auto& frame : animation->frames)
                visit(frame);
}

} // namespace qorsdl

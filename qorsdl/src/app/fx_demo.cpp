// The effects demonstration (--fx-demo, --fx-demo-only <group>): objects
// placed around the camera and effect messages made as a host would send
// them, so that every kind of effect can be looked at without a game.
#include "qorsdl/src/app/app.h"

#include "qorsdl/src/fx/fake_messages.h"

#include <cmath>
#include <string_view>

namespace qorsdl {
namespace {

namespace code {
constexpr std::uint8_t ParticleFx = 0x7C, Summon = 0x7E, Shield = 0x80, BlueSparks = 0x81, YellowSparks = 0x82,
                       CyanSparks = 0x83, VioletSparks = 0x84, Explosion = 0x85, Teleport = 0x89, SmokeBlast = 0x8A,
                       DamagePoof = 0x8B, Lightning = 0x8C, ChainLightningBolt = 0x8E, SparkExplosion = 0x93,
                       DeathRay = 0x94, SentryRay = 0x95, Ricochet = 0x96, GreenBolt = 0x98, DurationSpell = 0x9E,
                       TurnUndead = 0xA0, ArrowTrap = 0xA1, Vampirism = 0xA2, ManaBombCancel = 0xA3;
}

constexpr std::uint32_t bit(int n) {
    return std::uint32_t{1} << n;
}

// The enchantments of the bear row in the "enchant" group, bear by bear.
constexpr std::uint32_t kBearEnchantments[6] = {
    bit(17) | bit(18) | bit(20), // protection from fire, poison and electricity
    bit(8) | bit(9),             // run, hasted
    bit(26),                     // shield
    bit(14) | bit(27),           // anchored, reflective shield
    bit(3) | bit(13),            // confused, vampirism
    bit(4) | bit(21) | bit(22),  // slowed, infravision, shock
};

std::uint16_t u16(float v) {
    return static_cast<std::uint16_t>(static_cast<std::int32_t>(v));
}

} // namespace

void Process::fxDemo(std::uint32_t frame, std::vector<MapView::SceneSprite>& out) {
    if (!effects || !thingArt || !sprites)
        return;
    const std::string_view group = options.fxDemoOnly;
    auto in = [&](std::initializer_list<std::string_view> groups) {
        for (std::string_view g : groups)
            if (group == g)
                return true;
        return false;
    };
    const float cx = std::round(camera[0]), cy = std::round(camera[1]);
    const double seconds = static_cast<double>(SDL_GetTicks()) / 1000.0;
    anchors.clear();

    // An object of a type at a point: its anchor, and its image as a sprite.
    auto place = [&](std::uint32_t id, const TypeArt& art, const qor::things::ImageRef* image, float x, float y,
                     std::uint8_t facing, std::uint32_t enchantments, bool withSprite) {
        Anchor a;
        a.x = x;
        a.y = y;
        a.type = typeIdByName(art.name);
        a.facing = facing;
        a.enchantments = enchantments;
        a.visibleWhenInvisible = 1;
        a.isCharacter = 1;
        Sprite* sprite = image ? sprites->get(*image) : nullptr;
        const float left = x - art.halfSize[0], top = y - art.halfSize[1] - art.z;
        // Where the object's sprite stands, as a live object's anchor has it:
        // a burst adds the image's own offset itself.
        a.left = left;
        a.top = top;
        if (sprite) {
            const int index = sprites->indexOf(*image);
            a.image = index >= 0 ? static_cast<std::uint32_t>(index) : 0;
            a.hasImage = index >= 0;
        }
        anchors[id] = a;
        if (!withSprite || !sprite)
            return;
        effects->enchantSprites(a, id, 0, *sprites, out);
        MapView::SceneSprite s;
        s.key = y;
        s.x = left;
        s.y = top;
        s.worldX = x;
        s.worldY = y;
        s.image = sprite;
        s.typeArt = &art;
        out.push_back(s);
        effects->enchantSprites(a, id, 1, *sprites, out);
    };

    const TypeArt* bear = thingArt->byName("Bear");
    const bool bears = bear && bear->defaultImage;
    if (bears && in({"", "enchant", "beams", "particles"}))
        for (std::uint32_t k = 0; k < 6; ++k)
            place(0x7FF0 + k, *bear, &*bear->defaultImage, cx - 250 + 100 * static_cast<float>(k), cy + 280, 7,
                  group == "enchant" ? kBearEnchantments[k] : 0, true);
    if (bears && group == "shields") {
        constexpr std::uint8_t facings[8] = {0, 1, 2, 3, 5, 6, 7, 8};
        for (std::uint32_t k = 0; k < 8; ++k)
            place(0x7FE0 + k, *bear, &*bear->defaultImage, cx + (static_cast<float>(k % 4) - 1.5f) * 100,
                  cy - 40 + 130 * static_cast<float>(k / 4), facings[k], bit(27) | (k == 7 ? bit(26) : 0), true);
    }
    if (group == "rain") {
        const struct {
            const char* type;
            float dx, dy;
        } rain[] = {{"ToxicCloud", -300, 60}, {"VortexSource", -100, 60}, {"LevelUp", 100, 60},
                    {"BlueRain", 300, 60},    {"PlayerWaypoint", 0, 200}, {"ManaBombCharge", 0, -150}};
        std::uint32_t id = 0x7FD0;
        for (const auto& r : rain) {
            if (const TypeArt* art = thingArt->byName(r.type))
                place(id, *art, nullptr, cx + r.dx, cy + r.dy, 4, 0, false);
            ++id;
        }
    }
    if (in({"", "objects"})) {
        const char* circling[6] = {"Fireball", "MagicMissile", "Magic", "DeathBall", "Pixie", "TeleportWake"};
        for (int k = 0; k < 6; ++k) {
            const TypeArt* art = thingArt->byName(circling[k]);
            if (!art)
                continue;
            const double a = k * 2 * 3.14159265358979323846 / 6 + 1.5 * seconds;
            const float x = cx + static_cast<float>(170 * std::cos(a)), y = cy + static_cast<float>(110 * std::sin(a));
            auto axis = [](double v) { return v > 0.38 ? 1 : v < -0.38 ? -1 : 0; };
            const int fx = axis(-std::sin(a)), fy = axis(std::cos(a));
            AnimState state;
            state.facing = static_cast<std::uint8_t>((fy + 1) * 3 + (fx + 1));
            state.now = 30 * seconds;
            state.animating = true;
            place(0x7FE0 + static_cast<std::uint32_t>(k), *art, art->frame(state), x, y, state.facing, 0, true);
        }
    }

    Effects& fx = *effects;
    if (frame != fxDemoLastFrame) {
        fxDemoLastFrame = frame;
        if (in({"", "beams"})) {
            fakeFxMessage(fx, frame, code::Lightning, {u16(cx - 250), u16(cy - 190), u16(cx + 250), u16(cy - 170)});
            fakeFxMessage(fx, frame, code::SentryRay, {u16(cx - 250), u16(cy + 230), u16(cx + 250), u16(cy + 240)});
        }
        if (group == "chain")
            for (int k = 0; k < 16; ++k) {
                const double a = k * 3.14159265358979323846 / 8;
                fakeFxMessage(fx, frame, code::ChainLightningBolt,
                              {u16(cx), u16(cy), u16(cx + static_cast<float>(260 * std::cos(a))),
                               u16(cy + static_cast<float>(200 * std::sin(a)))});
            }
    }
    if (frame < fxDemoNextTick)
        return;
    const bool firstTick = fxDemoNextTick == 0;
    fxDemoNextTick = frame + 60;
    if (firstTick && in({"", "beams"})) {
        const std::uint8_t spells[4][2] = {{3, 1}, {4, 5}, {5, 1}, {7, 1}};
        const std::uint16_t ends[4][2] = {{0x7FF0, 0x7FF1}, {0x7FF2, 0x7FF3}, {0x7FF4, 0x7FF5}, {0x7FF1, 0x7FF4}};
        for (int i = 0; i < 4; ++i)
            fakeFxMessage(fx, frame, code::DurationSpell, {ends[i][0], ends[i][1]}, 0, {spells[i][0], spells[i][1]});
    }
    if (in({"", "beams"}))
        fakeFxMessage(fx, frame, code::GreenBolt, {u16(cx - 250), u16(cy - 140), u16(cx - 60), u16(cy - 120), 20});
    if (in({"", "bursts"})) {
        const struct {
            std::uint8_t code;
            float dx, dy;
        } bursts[] = {{code::BlueSparks, -130, -90},  {code::YellowSparks, 0, -90}, {code::CyanSparks, 130, -90},
                      {code::VioletSparks, -130, 10}, {code::Explosion, 130, 10},   {code::SmokeBlast, -130, 110},
                      {code::Ricochet, 0, 110},       {code::DamagePoof, 130, 110}, {code::Teleport, 200, -90}};
        for (const auto& b : bursts)
            fakeFxMessage(fx, frame, b.code, {u16(cx + b.dx), u16(cy + b.dy)});
        fakeFxMessage(fx, frame, code::SparkExplosion, {u16(cx), u16(cy + 10)}, 0x1FF);
        fakeFxMessage(fx, frame, code::DeathRay, {u16(cx - 200), u16(cy + 190), u16(cx + 200), u16(cy + 190)});
        fakeFxMessage(fx, frame, code::Vampirism, {u16(cx + 200), u16(cy + 10), u16(cx + 280), u16(cy + 110), 28});
        fakeFxMessageTail(fx, frame, code::ArrowTrap, {u16(cx - 250), u16(cy - 20)}, {1});
        fakeFxMessageTail(fx, frame, code::ArrowTrap, {u16(cx - 250), u16(cy + 40)}, {2});
    }
    if (in({"", "undead"}))
        fakeFxMessage(fx, frame, code::TurnUndead, {u16(cx), u16(cy)});
    if (in({"", "summon"}) && bear)
        fakeFxMessageTail(fx, frame, code::Summon, {u16(cx), u16(cy), 1, typeIdByName("Bear")}, {0x40, 0x32, 0});
    if (in({"", "particles"})) {
        fakeFxMessageTail(fx, frame, code::Shield, {0x7FF0}, {7});
        if (!firstTick)
            fakeFxMessage(fx, frame, code::ManaBombCancel, {u16(cx), u16(cy)});
        for (std::uint8_t k = 0; k <= 5; ++k) {
            const std::uint16_t values[4] = {static_cast<std::uint16_t>(k == 1 ? 20 : 60),
                                             static_cast<std::uint16_t>(k == 3 ? 1 : 0), 40,
                                             static_cast<std::uint16_t>(0x7FF0 + k)};
            std::vector<std::uint8_t> bytes = fxMessageBytes(code::ParticleFx, values, 4, &k, 1);
            bytes.resize(14, 0);
            fakeFxMessageBytes(fx, frame, bytes);
        }
    }
}

} // namespace qorsdl

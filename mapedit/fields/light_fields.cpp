// Invisible lights: type, brightness with the reach the game works out from
// it, colour, the cone and its rotation, and the animation switches. The key
// sequences are edited by the panel's own light-key editor.

#include "mapedit/fields/kind_fields.h"

#include <cmath>
#include <numbers>

namespace qor::mapedit {

namespace xf = map::xfer;

namespace {

constexpr double turn = 2 * std::numbers::pi;

// The reach the game gives a light of that brightness, in its single
// precision, each step rounded to a float.
std::uint32_t radiusOf(float intensity) {
    const float a = std::fabs(intensity);
    if (!(a > 1.0f))
        return 0;
    float squared = 0;
    if (a <= 31.0f) {
        const float grow = 1.0f + (4.0f + a) / 5.0f;
        const float aa = grow * a;
        const float aaa = aa * a;
        squared = aaa / 0.961f;
    } else {
        const float aa = 8.0f * a;
        const float aaa = aa * a;
        squared = aaa / 0.961f;
    }
    return static_cast<std::uint32_t>(std::sqrt(squared));
}

// A cone angle: 65536 steps a turn. A value that is not finite leaves the
// member (its remainder has no meaning).
FieldDesc angleField(const char* key, const char* label, const char* help, std::uint16_t xf::InvisibleLight::*member) {
    return on<xf::InvisibleLight>(
        FieldDesc(key, "Light cone", label, FieldKind::Angle, help, 0, turn),
        [member](const xf::InvisibleLight& r) {
            FieldValue v;
            v.f = static_cast<double>(r.*member) * turn / 65536.0;
            return v;
        },
        [member](xf::InvisibleLight& r, const FieldValue& v) {
            if (!std::isfinite(v.f))
                return;
            double rest = std::fmod(v.f, turn);
            if (rest < 0)
                rest += turn;
            const auto steps = static_cast<std::int64_t>(std::round(rest * 65536.0 / turn));
            r.*member = static_cast<std::uint16_t>(steps & 0xFFFF);
        });
}

// A switch stored as a word: any non-zero word reads 1.
FieldDesc switchField(const char* key, const char* group, const char* label, const char* help,
                      std::uint32_t xf::InvisibleLight::*member, std::uint32_t onValue) {
    return on<xf::InvisibleLight>(
        FieldDesc(key, group, label, FieldKind::Bool, help),
        [member](const xf::InvisibleLight& r) {
            FieldValue v;
            v.i = r.*member != 0 ? 1 : 0;
            return v;
        },
        [member, onValue](xf::InvisibleLight& r, const FieldValue& v) { r.*member = v.i != 0 ? onValue : 0; });
}

std::uint8_t componentOf(std::uint32_t stored) {
    const auto c = static_cast<std::int32_t>(stored);
    return static_cast<std::uint8_t>(c < 0 ? 0 : c > 255 ? 255 : c);
}

FieldDesc running(FieldDesc d) {
    d.runtime = true;
    return d;
}

} // namespace

void lightFields(FieldList& out) {
    constexpr const char* group = "Light";
    out.push_back(enumf("light.type", group, "Type", "0 none, 1 white, 2 coloured.", &xf::InvisibleLight::type,
                        {{0, "None", ""}, {1, "White", ""}, {2, "Coloured", ""}}));
    out.push_back(on<xf::InvisibleLight>(
        FieldDesc("light.intensity", group, "Intensity", FieldKind::Real,
                  "How bright (0..63); it sets the light's reach (the radius is worked out from it as the game does). "
                  "Negative: an anti-light (darkness).",
                  -63, 63),
        [](const xf::InvisibleLight& r) {
            FieldValue v;
            v.f = r.intensity;
            return v;
        },
        [](xf::InvisibleLight& r, const FieldValue& v) {
            float value = 0;
            if (!fieldclamp::clampReal(v.f, -63, 63, value))
                return;
            r.intensity = value;
            const float fixed = value * 65536.0f + 0.5f;
            r.intensityFixed = static_cast<std::int32_t>(fixed);
            r.radius = radiusOf(value);
        }));
    out.push_back(
        running(num("light.radius", group, "Radius", "The reach as stored (world units); the intensity sets it.",
                    &xf::InvisibleLight::radius, 0, 2000)));
    out.push_back(on<xf::InvisibleLight>(
        FieldDesc("light.color", group, "Colour", FieldKind::Colour, "The light's colour."),
        [](const xf::InvisibleLight& r) {
            FieldValue v;
            v.rgb = {componentOf(r.red), componentOf(r.green), componentOf(r.blue)};
            return v;
        },
        [](xf::InvisibleLight& r, const FieldValue& v) {
            r.red = v.rgb[0];
            r.green = v.rgb[1];
            r.blue = v.rgb[2];
        }));
    out.push_back(switchField("light.anti", group, "Anti-light",
                              "It darkens instead (the client takes the colour inverted). Not for a cone: the game's "
                              "cone always lights.",
                              &xf::InvisibleLight::anti, 1));
    out.push_back(flags(
        "light.anim", group, "Animation", "What animates and how.", &xf::InvisibleLight::anim,
        {{1, "Colour loops", "The colour sequence jumps back to its first key (else it runs back down)."},
         {4, "Intensity loops", "The intensity keys loop (else they run back down: pulsing)."},
         {16, "Cone loops", "The cone width keys loop."},
         {64, "Aims at the target",
          "The cone points at the target object (an extent); an all-round light becomes a cone. Needs a key (below)."},
         {128, "Rotates",
          "The cone turns (not an all-round light). It turns, aims or changes width only if the light has at least one "
          "colour, intensity or cone key."},
         {256, "Rotation sweeps",
          "Turns from its direction to the most, then jumps back to its direction (else all the way round)."}}));
    out.push_back(num("light.colorStep", group, "Colour step", "Frames from one colour key to the next (30 a second).",
                      &xf::InvisibleLight::colorStep, 0, 65535));
    out.push_back(num("light.intensityStep", group, "Intensity step", "Frames from one intensity key to the next.",
                      &xf::InvisibleLight::intensityStep, 0, 65535));
    out.push_back(num("light.coneStep", group, "Cone step", "Frames from one cone key to the next.",
                      &xf::InvisibleLight::coneStep, 0, 65535));
    out.push_back(angleField("light.direction", "Direction", "Where the cone points.", &xf::InvisibleLight::direction));
    out.push_back(angleField("light.cone", "Cone width",
                             "How far it lights either side of its direction (half the cone); 0, or 180 degrees or "
                             "more, lights nothing.",
                             &xf::InvisibleLight::cone));
    out.push_back(switchField("light.omni", "Light cone", "All round",
                              "No cone: light all round (stored 0xFFFF). Turns off the cone's animation and rotation.",
                              &xf::InvisibleLight::omni, 0xFFFF));
    out.push_back(on<xf::InvisibleLight>(
        FieldDesc("light.target", "Light cone", "Target", FieldKind::Extent,
                  "The object the cone aims at (with \"Aims at the target\"): a static object's extent."),
        [](const xf::InvisibleLight& r) {
            FieldValue v;
            v.i = r.target;
            return v;
        },
        [](xf::InvisibleLight& r, const FieldValue& v) { r.target = static_cast<std::uint32_t>(v.i); }));
    FieldDesc speed = snum16("light.rotationSpeed", "Light cone", "Rotation speed",
                             "Degrees a second, -32768 to 32767: positive turns one way, negative (-30) the other; 0 "
                             "doesn't turn.",
                             &xf::InvisibleLight::rotationSpeed);
    out.push_back(std::move(speed));
    out.push_back(num("light.rotationMax", "Light cone", "Rotation most",
                      "Degrees it sweeps to (with \"Rotation sweeps\"), 0 and up.", &xf::InvisibleLight::rotationMax, 0,
                      65535));
    out.push_back(running(num("light.unused", group, "Unused byte", "Saved (0x80 by default), never read.",
                              &xf::InvisibleLight::unused, 0, 255)));
}

void kindFields(FieldList& out, std::uint16_t, const xf::InvisibleLight&) {
    lightFields(out);
}

} // namespace qor::mapedit

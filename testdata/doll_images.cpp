#include "testdata/doll_images.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>

namespace qor::testdata {

namespace {

// The body's material classes: the character's colours by slot (2 hair,
// 3 goatee, 4 skin, 5 beard, 6 mustache, 7 skin again).
constexpr std::uint8_t kHair = 2, kGoatee = 3, kFace = 4, kBeard = 5, kMustache = 6, kSkin = 7;
// The clothes': the main colour and the trim.
constexpr std::uint8_t kCloth = 2, kTrim = 3;

constexpr std::uint16_t kOutline = (3 << 10) | (2 << 5) | 2;
constexpr std::uint16_t kEye = (2 << 10) | (3 << 5) | 8;

// A shape in the doll's frame: the material class at a point, 0 outside.
using Shape = std::function<std::uint8_t(int x, int y)>;

bool inEllipse(int x, int y, int cx, int cy, int rx, int ry) {
    const long dx = x - cx, dy = y - cy;
    return dx * dx * ry * ry + dy * dy * rx * rx <= static_cast<long>(rx) * rx * ry * ry;
}

// Paints the shape over the frame's rectangle: material pixels shaded
// lighter towards the figure's middle, a dark outline where the shape ends,
// and any extra colour pixels (the eyes).
DrawnImage paint(int left, int top, int right, int bottom, const Shape& shape, std::uint8_t grey,
                 const std::function<bool(int x, int y)>& eye = {}) {
    return drawPaintedSprite(
        right - left, bottom - top,
        [&](int lx, int ly) {
            const int x = lx + left, y = ly + top;
            SpritePixel px;
            const std::uint8_t cls = shape(x, y);
            if (cls == 0)
                return px;
            if (eye && eye(x, y)) {
                px.kind = SpritePixel::colour;
                px.rgb555 = kEye;
                return px;
            }
            if (!shape(x - 1, y) || !shape(x + 1, y) || !shape(x, y - 1) || !shape(x, y + 1)) {
                px.kind = SpritePixel::colour;
                px.rgb555 = kOutline;
                return px;
            }
            px.kind = SpritePixel::material;
            px.colourClass = cls;
            const int shade = std::min(40, std::abs(x - 100) / 2);
            px.grey = static_cast<std::uint8_t>(std::max(0, grey - shade));
            return px;
        },
        left, top);
}

// The bare figure; narrower shoulders and longer hair for the female one.
DrawnImage body(bool female, bool hair) {
    const int shoulder = female ? 22 : 26;
    const Shape shape = [=](int x, int y) -> std::uint8_t {
        const int dx = std::abs(x - 100);
        if (hair && (inEllipse(x, y, 100, 30, 17, 20) && y < 24))
            return kHair;
        if (hair && female && dx >= 13 && dx < 19 && y >= 22 && y < 58)
            return kHair;
        if (inEllipse(x, y, 100, 32, 15, 18)) {
            if (!female && y >= 39 && y < 42 && dx < 7)
                return kMustache;
            if (!female && y >= 44 && y < 49 && dx < 4)
                return kGoatee;
            if (!female && y >= 38 && dx >= 9)
                return kBeard;
            return kFace;
        }
        if (dx < 6 && y >= 48 && y < 56)
            return kSkin;
        // Torso, narrowing to the waist; then the hips.
        if (y >= 54 && y < 112 && dx < shoulder - (y - 54) / (female ? 6 : 8))
            return kSkin;
        if (y >= 108 && y < 124 && dx < (female ? 22 : 20))
            return kSkin;
        // Arms and hands.
        if (y >= 56 && y < 126 && dx >= shoulder + 1 && dx < shoulder + 12 - (y > 118 ? 2 : 0))
            return kSkin;
        // Legs and feet.
        if (y >= 120 && y < 186 && dx >= 2 && dx < 20)
            return kSkin;
        if (y >= 186 && y < 193 && dx >= 1 && dx < 22)
            return kSkin;
        return 0;
    };
    const auto eye = [](int x, int y) { return y >= 29 && y < 32 && (std::abs(x - 94) < 2 || std::abs(x - 106) < 2); };
    return paint(60, 8, 141, 195, shape, 250, eye);
}

DrawnImage sneakers() {
    const Shape shape = [](int x, int y) -> std::uint8_t {
        const int dx = std::abs(x - 100);
        if (y >= 180 && y < 195 && dx >= 1 && dx < 24)
            return y >= 191 ? kTrim : kCloth;
        return 0;
    };
    return paint(74, 178, 127, 197, shape, 235);
}

DrawnImage pants(bool female) {
    const Shape shape = [=](int x, int y) -> std::uint8_t {
        const int dx = std::abs(x - 100);
        if (y >= 106 && y < 124 && dx < (female ? 24 : 22))
            return y < 110 ? kTrim : kCloth;
        if (y >= 120 && y < 184 && dx >= 1 && dx < 22)
            return kCloth;
        return 0;
    };
    return paint(74, 104, 127, 186, shape, 150);
}

DrawnImage shirt(bool female) {
    const int shoulder = female ? 24 : 28;
    const Shape shape = [=](int x, int y) -> std::uint8_t {
        const int dx = std::abs(x - 100);
        if (y >= 52 && y < 112 && dx < shoulder - (y - 52) / (female ? 7 : 9))
            return (y < 56 && dx < 9) || y >= 107 ? kTrim : kCloth;
        // Short sleeves.
        if (y >= 54 && y < 82 && dx >= shoulder - 2 && dx < shoulder + 13)
            return y >= 78 ? kTrim : kCloth;
        return 0;
    };
    return paint(58, 50, 143, 114, shape, 220);
}

} // namespace

std::vector<DollImage> dollImages() {
    std::vector<DollImage> out;
    out.push_back({"MaleBase", body(false, true)});
    out.push_back({"MaleBaldBase", body(false, false)});
    out.push_back({"FemaleBase", body(true, true)});
    out.push_back({"FemaleBaldBase", body(true, false)});
    for (const bool female : {false, true}) {
        const std::string sex = female ? "Female" : "Male";
        out.push_back({sex + "StreetSneakers", sneakers()});
        out.push_back({sex + "StreetPants", pants(female)});
        out.push_back({sex + "StreetShirt", shirt(female)});
    }
    return out;
}

} // namespace qor::testdata

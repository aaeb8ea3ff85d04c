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

constexpr std::uint16_t rgb555(int r, int g, int b) {
    return static_cast<std::uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

// A piece in plain colours: the colour at a point, 0 outside; outlined
// where the shape ends.
using ColourShape = std::function<std::uint16_t(int x, int y)>;

DrawnImage paintPlain(int left, int top, int right, int bottom, const ColourShape& shape) {
    return drawPaintedSprite(
        right - left, bottom - top,
        [&](int lx, int ly) {
            const int x = lx + left, y = ly + top;
            SpritePixel px;
            const std::uint16_t colour = shape(x, y);
            if (colour == 0)
                return px;
            px.kind = SpritePixel::colour;
            px.rgb555 =
                !shape(x - 1, y) || !shape(x + 1, y) || !shape(x, y - 1) || !shape(x, y + 1) ? kOutline : colour;
            return px;
        },
        left, top);
}

// The weapon hand is the figure's left (the image's left side): the hand
// at about (67, 122) for the male figure, a few units further in for the
// female one.
int weaponHandX(bool female) {
    return female ? 71 : 67;
}

// A blade held upright from the hand: grip, cross-guard, blade up to `tip`.
DrawnImage blade(bool female, int tip) {
    const int hx = weaponHandX(female);
    const std::uint16_t steel = rgb555(200, 200, 215), brass = rgb555(200, 160, 60), leather = rgb555(110, 70, 40);
    const ColourShape shape = [=](int x, int y) -> std::uint16_t {
        const int dx = std::abs(x - hx);
        if (y >= 114 && y < 132 && dx <= 1)
            return leather;
        if (y >= 110 && y < 114 && dx <= 8)
            return brass;
        if (y >= tip + 4 && y < 110 && dx <= 2)
            return steel;
        if (y >= tip && y < tip + 4 && dx <= (y - tip) / 2)
            return steel;
        return 0;
    };
    return paintPlain(hx - 10, tip - 1, hx + 11, 133, shape);
}

// A wooden staff held upright, taller than the figure's head.
DrawnImage staff(bool female) {
    const int hx = weaponHandX(female);
    const std::uint16_t wood = rgb555(140, 95, 50), knot = rgb555(90, 60, 30);
    const ColourShape shape = [=](int x, int y) -> std::uint16_t {
        const int dx = std::abs(x - hx);
        if (y >= 4 && y < 12 && dx <= 3)
            return knot;
        if (y >= 12 && y < 192 && dx <= 1)
            return wood;
        return 0;
    };
    return paintPlain(hx - 5, 3, hx + 6, 193, shape);
}

// A round wooden shield on the other arm, with a metal boss and rim.
DrawnImage roundShield(bool female) {
    const int cx = female ? 130 : 134, cy = 92;
    const std::uint16_t wood = rgb555(150, 105, 55), rim = rgb555(170, 170, 180), boss = rgb555(210, 210, 220);
    const ColourShape shape = [=](int x, int y) -> std::uint16_t {
        if (!inEllipse(x, y, cx, cy, 22, 24))
            return 0;
        if (!inEllipse(x, y, cx, cy, 19, 21))
            return rim;
        return inEllipse(x, y, cx, cy, 5, 5) ? boss : wood;
    };
    return paintPlain(cx - 24, cy - 26, cx + 25, cy + 27, shape);
}

} // namespace

std::vector<DollImage> kitDollImages() {
    std::vector<DollImage> out;
    for (const bool female : {false, true}) {
        const std::string sex = female ? "Female" : "Male";
        out.push_back({sex + "Sword", blade(female, 52)});
        out.push_back({sex + "LongSword", blade(female, 26)});
        out.push_back({sex + "Staff", staff(female)});
        out.push_back({sex + "RoundShield", roundShield(female)});
    }
    return out;
}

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

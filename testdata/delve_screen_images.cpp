#include "testdata/delve_screen_images.h"

#include <cstdint>
#include <cstdlib>

namespace qor::testdata {
namespace {

constexpr std::uint16_t kClear = 0x8000;

constexpr std::uint16_t rgb(int r, int g, int b) {
    return static_cast<std::uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

constexpr int kSide = 36;

// A round plate with a rim of `rim`; `inside` colours the plate within it.
template <typename Inside>
DrawnImage platePicture(std::uint16_t rim, Inside inside) {
    return drawShapeImage(kSide, kSide, [=](int x, int y) {
        const int c = kSide / 2, dx = x - c, dy = y - c, d = dx * dx + dy * dy;
        if (d >= c * c)
            return kClear;
        if (d >= (c - 3) * (c - 3))
            return rim;
        return inside(x, y);
    });
}

DrawnImage fightPicture() {
    return platePicture(rgb(230, 200, 150), [](int x, int y) -> std::uint16_t {
        // Two crossed blades.
        if (std::abs(x - y) <= 1 || std::abs(x + y - (kSide - 1)) <= 1)
            return rgb(235, 235, 240);
        return rgb(140, 60, 45);
    });
}

DrawnImage guardianPicture() {
    return platePicture(rgb(250, 210, 90), [](int x, int y) -> std::uint16_t {
        // A crowned head: the crown's three points and two eyes.
        if (y >= 8 && y <= 13 && (x % 8 < 3) && x > 8 && x < 28)
            return rgb(250, 210, 90);
        if (y >= 18 && y <= 21 && ((x >= 12 && x <= 15) || (x >= 21 && x <= 24)))
            return rgb(20, 10, 10);
        return rgb(170, 30, 30);
    });
}

} // namespace

DrawnImage delveCampfirePicture() {
    return platePicture(rgb(250, 170, 60), [](int x, int y) -> std::uint16_t {
        // A flame over two crossed logs.
        const int dx = std::abs(x - kSide / 2);
        if (y >= 8 && y <= 24 && dx <= (y - 8) / 2)
            return y < 16 ? rgb(255, 230, 90) : rgb(245, 120, 30);
        if (y >= 25 && y <= 29 && (std::abs(x - y) <= 2 || std::abs(x + y - (kSide - 1)) <= 2))
            return rgb(110, 70, 40);
        return rgb(60, 30, 25);
    });
}

std::vector<std::string> addDelveScreenImages(std::vector<DrawnImage>& images) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < images.size(); ++i)
        names.push_back("img" + std::to_string(i) + ".pcx");
    images.push_back(fightPicture());
    names.push_back("Vadov/Fight");
    images.push_back(guardianPicture());
    names.push_back("Vadov/Guardian");
    return names;
}

} // namespace qor::testdata

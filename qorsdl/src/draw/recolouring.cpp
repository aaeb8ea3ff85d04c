#include "qorsdl/src/draw/recolouring.h"

#include <algorithm>

namespace qorsdl {

void tintPixels(std::uint8_t* rgba, const std::uint8_t* classes, std::size_t pixelCount, const ColourSet& colours) {
    for (std::size_t i = 0; i < pixelCount; ++i) {
        const unsigned k = classes[i];
        if (k == 0)
            continue;
        const std::uint8_t* c = colours.colour(k > 7 ? 6 : static_cast<int>(k) - 1);
        std::uint8_t* p = rgba + i * 4;
        for (int ch = 0; ch < 3; ++ch)
            p[ch] = static_cast<std::uint8_t>((unsigned(p[ch]) * c[ch]) >> 8);
    }
}

std::vector<std::uint8_t> materialImage(const std::uint8_t* rgba, const std::uint8_t* classes, int width, int height) {
    if (width <= 0 || height <= 0)
        return {};
    const std::size_t w = static_cast<std::size_t>(width);
    std::vector<std::uint8_t> out(w * 2 * 4 * static_cast<std::size_t>(height));
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        std::uint8_t* row = out.data() + y * w * 8;
        std::copy(rgba + y * w * 4, rgba + (y + 1) * w * 4, row);
        for (std::size_t x = 0; x < w; ++x) {
            std::uint8_t* p = row + (w + x) * 4;
            p[0] = classes[y * w + x];
            p[3] = 255;
        }
    }
    return out;
}

void greyTintPixels(std::uint8_t* rgba, std::size_t pixelCount, std::uint8_t red, std::uint8_t green,
                    std::uint8_t blue) {
    for (std::size_t i = 0; i < pixelCount; ++i) {
        std::uint8_t* p = rgba + i * 4;
        const unsigned g = (unsigned(p[0]) * 76 + unsigned(p[1]) * 150 + unsigned(p[2]) * 28) >> 8;
        p[0] = static_cast<std::uint8_t>((red * g) >> 8);
        p[1] = static_cast<std::uint8_t>((green * g) >> 8);
        p[2] = static_cast<std::uint8_t>((blue * g) >> 8);
    }
}

namespace {

std::uint8_t toByte(double value) {
    if (value < 0)
        return 0;
    if (value > 1)
        return 255;
    return static_cast<std::uint8_t>(static_cast<int>(value * 255 + 0.5));
}

} // namespace

void pendingEditPixels(std::uint8_t* rgba, std::size_t pixelCount, int width, std::uint8_t tintKind) {
    if (tintKind == 0 || width <= 0)
        return;
    const bool hatched = tintKind == 2;
    const double tint[3] = {hatched ? 0.74 : 0.80, hatched ? 0.76 : 0.87, hatched ? 0.86 : 1.00};
    const double gain = hatched ? 0.78 : 1.12;
    for (std::size_t k = 0; k < pixelCount; ++k) {
        std::uint8_t* p = rgba + k * 4;
        const double l = (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 255.0;
        for (int ch = 0; ch < 3; ++ch)
            p[ch] = toByte(tint[ch] * l * gain);
        if (hatched) {
            const std::size_t row = k / static_cast<std::size_t>(width), column = k % static_cast<std::size_t>(width);
            if (((row + column) & 4) == 0)
                p[3] = static_cast<std::uint8_t>(static_cast<int>(p[3] * 0.35 + 0.5));
        }
    }
}

} // namespace qorsdl

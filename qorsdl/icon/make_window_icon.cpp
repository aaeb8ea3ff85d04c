// Build-time tool: draws the program's emblem (a gold ring with a tail on a
// dark disc, a red gem in the middle) at each icon size, writes every size as
// a PNG, gathers them into one ICO container and writes that as a C++ source
// of one byte array, which the front end compiles in as the window icon.
//
//   make_window_icon OUTPUT.cpp [OUTPUT.ico]

#include "qor/archive/png_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::array<int, 10> kSizes{256, 128, 96, 64, 48, 40, 32, 24, 20, 16};

struct Rgba {
    float r, g, b, a;
};

float distanceToSegment(float x, float y, float x0, float y0, float x1, float y1) {
    const float dx = x1 - x0, dy = y1 - y0;
    const float t = std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0.0F, 1.0F);
    return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy));
}

// The emblem at one point, in units where the disc has radius 1.
Rgba emblem(float u, float v) {
    const float r = std::hypot(u, v);
    if (r > 0.97F && distanceToSegment(u, v, 0.38F, 0.38F, 0.86F, 0.86F) > 0.11F)
        return {0, 0, 0, 0};
    const Rgba gold{0.93F, 0.72F, 0.22F, 1};
    if ((r > 0.60F && r < 0.82F) || distanceToSegment(u, v, 0.38F, 0.38F, 0.86F, 0.86F) < 0.11F) {
        const float shine = 0.8F + 0.2F * (-u - v) / 1.6F;
        return {gold.r * shine, gold.g * shine, gold.b * shine, 1};
    }
    if (std::abs(u) + std::abs(v) < 0.30F)
        return {0.80F - 0.3F * (u + v), 0.10F, 0.14F, 1};
    const float depth = 1.0F - 0.5F * r;
    return {0.07F * depth, 0.10F * depth, 0.24F * depth, 1};
}

// Each pixel averages 4 x 4 samples, so the edges come out smooth.
Bytes drawSize(int n) {
    Bytes pixels(static_cast<std::size_t>(n) * n * 4);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            Rgba sum{0, 0, 0, 0};
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    const float u = ((x + (sx + 0.5F) / 4) / n) * 2 - 1;
                    const float v = ((y + (sy + 0.5F) / 4) / n) * 2 - 1;
                    const Rgba c = emblem(u, v);
                    sum.r += c.r * c.a;
                    sum.g += c.g * c.a;
                    sum.b += c.b * c.a;
                    sum.a += c.a;
                }
            }
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * n + x) * 4];
            const float a = sum.a;
            auto byte = [](float f) { return static_cast<std::uint8_t>(std::lround(std::clamp(f, 0.0F, 1.0F) * 255)); };
            p[0] = byte(a > 0 ? sum.r / a : 0);
            p[1] = byte(a > 0 ? sum.g / a : 0);
            p[2] = byte(a > 0 ? sum.b / a : 0);
            p[3] = byte(a / 16);
        }
    }
    return pixels;
}

void little(Bytes& out, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Bytes iconFile() {
    std::vector<Bytes> images;
    for (int n : kSizes) {
        const Bytes pixels = drawSize(n);
        images.push_back(qor::encodePng(n, n, pixels.data()));
    }
    Bytes out;
    little(out, 0, 2);
    little(out, 1, 2);
    little(out, static_cast<std::uint32_t>(images.size()), 2);
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int n = kSizes[i];
        out.push_back(static_cast<std::uint8_t>(n == 256 ? 0 : n));
        out.push_back(static_cast<std::uint8_t>(n == 256 ? 0 : n));
        out.push_back(0);   // colour count
        out.push_back(0);   // reserved
        little(out, 1, 2);  // planes
        little(out, 32, 2); // bits per pixel
        little(out, static_cast<std::uint32_t>(images[i].size()), 4);
        little(out, offset, 4);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const Bytes& image : images)
        out.insert(out.end(), image.begin(), image.end());
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make_window_icon OUTPUT.cpp [OUTPUT.ico]\n");
        return 2;
    }
    const Bytes icon = iconFile();
    std::ofstream cpp(argv[1], std::ios::binary);
    cpp << "// Written by make_window_icon: the program's window icon, an ICO file.\n"
           "#include <cstddef>\n\nnamespace qorsdl {\n\nextern const unsigned char kWindowIconBytes[];\n"
           "extern const std::size_t kWindowIconSize;\n\nconst unsigned char kWindowIconBytes[] = {";
    for (std::size_t i = 0; i < icon.size(); ++i)
        cpp << (i % 24 == 0 ? "\n" : "") << static_cast<unsigned>(icon[i]) << ',';
    cpp << "\n};\nconst std::size_t kWindowIconSize = " << icon.size() << ";\n\n} // namespace qorsdl\n";
    if (!cpp.flush()) {
        std::fprintf(stderr, "make_window_icon: can't write %s\n", argv[1]);
        return 1;
    }
    if (argc == 3) {
        std::ofstream ico(argv[2], std::ios::binary);
        ico.write(reinterpret_cast<const char*>(icon.data()), static_cast<std::streamsize>(icon.size()));
        if (!ico.flush()) {
            std::fprintf(stderr, "make_window_icon: can't write %s\n", argv[2]);
            return 1;
        }
    }
    return 0;
}

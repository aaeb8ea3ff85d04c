#include "qor/video/sprite_encoder.h"

#include "qor/core/format_error.h"
#include "qor/video/sprite_decoder.h"

#include <array>
#include <optional>
#include <string>

namespace qor::video {
namespace {

// For each 8-bit value, the code of `bits` bits whose widened value is
// nearest; scanning codes upwards and taking only a strictly nearer one
// leaves a tie on the lower code.
template <int Bits>
constexpr std::array<std::uint8_t, 256> quantizeTable() {
    std::array<std::uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        int best = 0;
        int bestDistance = 1 << 30;
        for (int c = 0; c < (1 << Bits); ++c) {
            int widened = Bits == 5   ? expand5(static_cast<unsigned>(c))
                          : Bits == 6 ? expand6(static_cast<unsigned>(c))
                                      : expand4(static_cast<unsigned>(c));
            int distance = widened > v ? widened - v : v - widened;
            if (distance < bestDistance) {
                best = c;
                bestDistance = distance;
            }
        }
        table[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(best);
    }
    return table;
}

constexpr auto kQuantize5 = quantizeTable<5>();
constexpr auto kQuantize6 = quantizeTable<6>();
constexpr auto kQuantize4 = quantizeTable<4>();

bool exact5(std::uint8_t v) {
    return expand5(kQuantize5[v]) == v;
}
bool exact4(std::uint8_t v) {
    return v % 17 == 0;
}

[[noreturn]] void refuse(const std::string& message) {
    throw FormatError(message, "image", std::nullopt);
}

std::uint16_t rgb555(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(quantize5(p[0]) << 10 | quantize5(p[1]) << 5 | quantize5(p[2]));
}
std::uint16_t rgba5551(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(rgb555(p) | (p[3] < 128 ? 0x8000 : 0));
}
std::uint16_t rgb565(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(quantize5(p[0]) << 11 | quantize6(p[1]) << 5 | quantize5(p[2]));
}
std::uint16_t rgba4444(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(quantize4(p[0]) << 12 | quantize4(p[1]) << 8 | quantize4(p[2]) << 4 |
                                      quantize4(p[3]));
}

void checkImage(const DecodedImage& img) {
    if (!isKnownImageType(img.type))
        refuse("can't encode image type " + std::to_string(img.type));
    if (img.width < 0 || img.width > static_cast<std::int32_t>(kMaxSpriteSide) ||
        static_cast<std::uint32_t>(img.height) > kMaxSpriteSide)
        refuse("image size " + std::to_string(img.width) + "x" + std::to_string(img.height) + " out of range (0-1024)");
    if (img.type <= 1 && (img.width != kTileSide || img.height != kTileSide))
        refuse("floor tiles and edges are 46x46, not " + std::to_string(img.width) + "x" + std::to_string(img.height));
    const std::size_t plane = static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height);
    if (img.pixels.size() != plane * 4)
        refuse("image: pixels don't match its size");
    if (!img.materials.empty() && img.materials.size() != plane)
        refuse("image: material plane doesn't match its size");
    if (!img.edgeMask.empty() && img.edgeMask.size() != plane)
        refuse("image: edge mask doesn't match its size");
}

void writeFloorTile(const DecodedImage& img, ByteWriter& out) {
    for (int row = 0; row < kTileSide; ++row) {
        DiamondSpan span = diamondSpan(row);
        const std::uint8_t* p = img.pixels.data() + static_cast<std::size_t>(row * kTileSide + span.start) * 4;
        for (int i = 0; i < span.width; ++i, p += 4)
            out.putU16(rgb555(p));
    }
}

void writeTileEdge(const DecodedImage& img, ByteWriter& out) {
    std::array<std::uint8_t, kTileSide * kTileSide> codes{};
    int first = -1, last = -1;
    for (int row = 0; row < kTileSide; ++row) {
        DiamondSpan span = diamondSpan(row);
        for (int x = span.start; x < span.start + span.width; ++x) {
            const std::size_t at = static_cast<std::size_t>(row * kTileSide + x);
            std::uint8_t code;
            if (!img.edgeMask.empty()) {
                code = img.edgeMask[at];
                if (code > 2)
                    refuse("tile edge: mask code " + std::to_string(code) + " (0-2 only)");
            } else {
                code = img.pixels[at * 4 + 3] >= 128 ? 1 : 0;
            }
            codes[at] = code;
            if (code != 0) {
                if (first < 0)
                    first = row;
                last = row;
            }
        }
    }
    if (first < 0)
        first = last = 0;
    out.putU8(static_cast<std::uint8_t>(first));
    out.putU8(static_cast<std::uint8_t>(last));
    for (int row = first; row <= last; ++row) {
        DiamondSpan span = diamondSpan(row);
        const int end = span.start + span.width;
        for (int x = span.start; x < end;) {
            const std::size_t at = static_cast<std::size_t>(row * kTileSide + x);
            const std::uint8_t code = codes[at];
            int length = 1;
            while (x + length < end && codes[at + static_cast<std::size_t>(length)] == code)
                ++length;
            out.putU8(static_cast<std::uint8_t>(code + 1));
            out.putU8(static_cast<std::uint8_t>(length));
            if (code == 1)
                for (int i = 0; i < length; ++i)
                    out.putU16(rgb555(img.pixels.data() + (at + static_cast<std::size_t>(i)) * 4));
            x += length;
        }
    }
}

void writeFullImage(const DecodedImage& img, ByteWriter& out) {
    writeSpriteHeader(img, out);
    for (std::size_t i = 0; i < img.pixels.size(); i += 4)
        out.putU16(rgba5551(img.pixels.data() + i));
}

// Runs of at most this many pixels, as the game's own files hold them.
constexpr int kLongestRun = 253;

void writeRunLengthSprite(const DecodedImage& img, ByteWriter& out) {
    writeSpriteHeader(img, out);
    const bool rgb = img.type == 8;
    const auto width = static_cast<std::size_t>(img.width);
    for (int y = 0; y < img.height && img.width > 0; ++y) {
        for (int x = 0; x < img.width;) {
            const std::uint8_t op = chooseRunOp(img, x, y, rgb);
            int length = 1;
            while (length < kLongestRun && x + length < img.width && chooseRunOp(img, x + length, y, rgb) == op)
                ++length;
            out.putU8(op);
            out.putU8(static_cast<std::uint8_t>(length));
            const std::uint8_t* p = img.pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
            for (int i = 0; i < length; ++i, p += 4) {
                switch (op & 0x0F) {
                    case 2:
                        out.putU16(rgb ? rgb565(p) : rgb555(p));
                        break;
                    case 4:
                        out.putU8(static_cast<std::uint8_t>((299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000));
                        break;
                    case 5:
                        out.putU16(rgba4444(p));
                        break;
                    default:
                        break;
                }
            }
            x += length;
        }
    }
    out.putU8(0);
    out.putU8(0);
}

} // namespace

std::uint8_t quantize5(std::uint8_t v) noexcept {
    return kQuantize5[v];
}
std::uint8_t quantize6(std::uint8_t v) noexcept {
    return kQuantize6[v];
}
std::uint8_t quantize4(std::uint8_t v) noexcept {
    return kQuantize4[v];
}

std::uint8_t chooseRunOp(const DecodedImage& img, int x, int y, bool rgb565) {
    const std::size_t at =
        static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) + static_cast<std::size_t>(x);
    const std::uint8_t* p = img.pixels.data() + at * 4;
    const std::uint8_t alpha = p[3];
    if (rgb565)
        return alpha >= 128 ? 2 : 1;
    if (alpha > 0 && !img.materials.empty() && img.materials[at] != 0) {
        const unsigned m = img.materials[at];
        if (m > 16)
            refuse("sprite: material slot " + std::to_string(m - 1) + " (0-15 only)");
        return static_cast<std::uint8_t>((m - 1) * 16 + 4);
    }
    const bool fourBits = exact4(p[0]) && exact4(p[1]) && exact4(p[2]);
    if (alpha == 255)
        return fourBits && !(exact5(p[0]) && exact5(p[1]) && exact5(p[2])) ? 5 : 2;
    if (alpha > 0)
        return 5;
    return fourBits && (p[0] | p[1] | p[2]) != 0 ? 5 : 1;
}

void writeSpriteHeader(const DecodedImage& img, ByteWriter& out) {
    out.putU32(static_cast<std::uint32_t>(img.width));
    out.putU32(static_cast<std::uint32_t>(img.height));
    out.putU32(static_cast<std::uint32_t>(img.offsetX));
    out.putU32(static_cast<std::uint32_t>(img.offsetY));
    out.putU8(img.headerByte);
}

std::vector<std::uint8_t> encodeSprite(const DecodedImage& img) {
    checkImage(img);
    ByteWriter out;
    switch (img.type) {
        case 0:
            writeFloorTile(img, out);
            break;
        case 1:
            writeTileEdge(img, out);
            break;
        case 2:
        case 7:
            writeFullImage(img, out);
            break;
        default:
            writeRunLengthSprite(img, out);
            break;
    }
    return std::move(out.bytes);
}

} // namespace qor::video

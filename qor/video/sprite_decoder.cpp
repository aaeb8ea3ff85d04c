#include "qor/video/sprite_decoder.h"

#include "qor/core/byte_reader.h"
#include "qor/core/endian.h"
#include "qor/core/format_error.h"

#include <string>

namespace qor::video {
namespace {

inline void putRgb555(std::uint8_t* p, unsigned v) {
    p[0] = expand5((v >> 10) & 31);
    p[1] = expand5((v >> 5) & 31);
    p[2] = expand5(v & 31);
    p[3] = 255;
}
inline void putRgba5551(std::uint8_t* p, unsigned v) {
    putRgb555(p, v);
    p[3] = (v & 0x8000) ? 0 : 255;
}
inline void putRgb565(std::uint8_t* p, unsigned v) {
    p[0] = expand5((v >> 11) & 31);
    p[1] = expand6((v >> 5) & 63);
    p[2] = expand5(v & 31);
    p[3] = 255;
}
inline void putRgba4444(std::uint8_t* p, unsigned v) {
    p[0] = expand4((v >> 12) & 15);
    p[1] = expand4((v >> 8) & 15);
    p[2] = expand4((v >> 4) & 15);
    p[3] = expand4(v & 15);
}

// count elements of elementSize bytes in one piece. When they are not all
// there, fails exactly as reading them one by one would: at the first element
// that is missing.
std::span<const std::uint8_t> takeElements(ByteReader& r, std::uint64_t count, std::uint64_t elementSize) {
    std::uint64_t bytes = count * elementSize;
    if (r.remaining() < bytes) {
        r.position += r.remaining() / elementSize * elementSize;
        r.take(elementSize); // throws the end-of-data message
    }
    return r.take(bytes);
}

void readFloorTile(ByteReader& r, DecodedImage& img) {
    img.width = img.height = kTileSide;
    img.pixels.assign(kTileSide * kTileSide * 4, 0);
    auto colours = takeElements(r, 1058, 2);
    const std::uint8_t* in = colours.data();
    for (int row = 0; row < kTileSide; ++row) {
        DiamondSpan span = diamondSpan(row);
        std::uint8_t* out = img.pixels.data() + (row * kTileSide + span.start) * 4;
        for (int i = 0; i < span.width; ++i, in += 2, out += 4)
            putRgb555(out, loadLe16(in));
    }
}

void readTileEdge(ByteReader& r, DecodedImage& img) {
    img.width = img.height = kTileSide;
    img.pixels.assign(kTileSide * kTileSide * 4, 0);
    img.edgeMask.assign(kTileSide * kTileSide, 0);
    int first = r.u8();
    int last = r.u8();
    if (last > kTileSide - 1)
        r.fail("edge rows out of range");
    for (int row = first; row <= last; ++row) {
        DiamondSpan span = diamondSpan(row);
        int position = 0;
        while (position < span.width) {
            unsigned op = r.u8();
            int count = r.u8();
            if (position + count > span.width)
                r.fail("edge run crosses the end of a row");
            if (count == 0)
                continue;
            int at = row * kTileSide + span.start + position;
            switch (op) {
                case 1:
                    break;
                case 2: {
                    const std::uint8_t* in = takeElements(r, static_cast<std::uint64_t>(count), 2).data();
                    for (int i = 0; i < count; ++i, in += 2) {
                        putRgb555(img.pixels.data() + (at + i) * 4, loadLe16(in));
                        img.edgeMask[static_cast<std::size_t>(at + i)] = 1;
                    }
                    break;
                }
                case 3:
                    for (int i = 0; i < count; ++i)
                        img.edgeMask[static_cast<std::size_t>(at + i)] = 2;
                    break;
                default:
                    r.fail("invalid edge op " + std::to_string(op));
            }
            position += count;
        }
    }
}

void readHeader(ByteReader& r, DecodedImage& img) {
    std::uint32_t width = r.u32();
    std::uint32_t height = r.u32();
    img.offsetX = static_cast<std::int32_t>(r.u32());
    img.offsetY = static_cast<std::int32_t>(r.u32());
    img.headerByte = r.u8();
    if (width > kMaxSpriteSide || height > kMaxSpriteSide)
        r.fail("invalid image size " + std::to_string(width) + "x" + std::to_string(height));
    img.width = static_cast<std::int32_t>(width);
    img.height = static_cast<std::int32_t>(height);
    img.pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
}

void readFullImage(ByteReader& r, DecodedImage& img) {
    readHeader(r, img);
    std::uint64_t n = static_cast<std::uint64_t>(img.width) * static_cast<std::uint64_t>(img.height);
    const std::uint8_t* in = takeElements(r, n, 2).data();
    std::uint8_t* out = img.pixels.data();
    for (std::uint64_t i = 0; i < n; ++i, in += 2, out += 4)
        putRgba5551(out, loadLe16(in));
}

void readRunLengthSprite(ByteReader& r, DecodedImage& img) {
    readHeader(r, img);
    const bool rgb565 = img.type == 8;
    const int width = img.width;
    if (width == 0)
        return;
    for (int row = 0; row < img.height; ++row) {
        std::uint8_t* rowPixels = img.pixels.data() + static_cast<std::size_t>(row) * width * 4;
        int column = 0;
        while (column < width) {
            unsigned op = r.u8();
            int count = r.u8();
            if (column + count > width)
                r.fail("run crosses the end of a row");
            std::uint8_t* out = rowPixels + column * 4;
            switch (op & 0x0F) {
                case 1:
                case 6:
                    break;
                case 2:
                case 7: {
                    const std::uint8_t* in = takeElements(r, static_cast<std::uint64_t>(count), 2).data();
                    if (rgb565)
                        for (int i = 0; i < count; ++i, in += 2, out += 4)
                            putRgb565(out, loadLe16(in));
                    else
                        for (int i = 0; i < count; ++i, in += 2, out += 4)
                            putRgb555(out, loadLe16(in));
                    break;
                }
                case 4: {
                    if (rgb565)
                        r.fail("material run in an RGB565 sprite");
                    // The plane comes with the first material run, an empty
                    // one included.
                    if (img.materials.empty())
                        img.materials.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(img.height), 0);
                    const std::uint8_t* in = takeElements(r, static_cast<std::uint64_t>(count), 1).data();
                    std::uint8_t slot = static_cast<std::uint8_t>((op >> 4) + 1);
                    std::uint8_t* material = img.materials.data() + static_cast<std::size_t>(row) * width + column;
                    for (int i = 0; i < count; ++i, out += 4) {
                        out[0] = out[1] = out[2] = in[i];
                        out[3] = 255;
                        material[i] = slot;
                    }
                    break;
                }
                case 5: {
                    if (rgb565)
                        r.fail("RGBA4444 run in an RGB565 sprite");
                    const std::uint8_t* in = takeElements(r, static_cast<std::uint64_t>(count), 2).data();
                    for (int i = 0; i < count; ++i, in += 2, out += 4)
                        putRgba4444(out, loadLe16(in));
                    break;
                }
                default:
                    r.fail("invalid run op " + std::to_string(op));
            }
            column += count;
        }
    }
}

} // namespace

std::optional<SpriteSize> spriteSize(std::span<const std::uint8_t> bytes, std::uint8_t type) {
    if (type > 8)
        return std::nullopt;
    if (type <= 1)
        return SpriteSize{kTileSide, kTileSide};
    if (bytes.size() < 8)
        return std::nullopt;
    const std::uint32_t width = loadLe32(bytes.data());
    const std::uint32_t height = loadLe32(bytes.data() + 4);
    if (width > kMaxSpriteSide || height > kMaxSpriteSide)
        return std::nullopt;
    return SpriteSize{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}

DecodedImage decodeSprite(const std::uint8_t* data, std::size_t size, std::uint8_t type) {
    DecodedImage img;
    img.type = type;
    if (type > 8)
        throw FormatError("unsupported image type " + std::to_string(type));
    ByteReader r(data, size, "image");
    switch (type) {
        case 0:
            readFloorTile(r, img);
            break;
        case 1:
            readTileEdge(r, img);
            break;
        case 2:
        case 7:
            readFullImage(r, img);
            break;
        default:
            readRunLengthSprite(r, img);
            break;
    }
    img.trailing = r.remaining();
    return img;
}

} // namespace qor::video

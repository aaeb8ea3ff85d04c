#include "testdata/image_bag_builder.h"

#include "qor/compress/compressed_map_codec.h"

#include <algorithm>
#include <stdexcept>

namespace qor::testdata {
namespace {

// Small deterministic generator (xorshift32), the same on every machine.
struct Rng {
    std::uint32_t s;
    explicit Rng(std::uint32_t seed) : s(seed * 2654435761u + 0x9E3779B9u) {
        if (s == 0)
            s = 1;
    }
    std::uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    std::uint32_t below(std::uint32_t n) { return n == 0 ? 0 : next() % n; }
};

void put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The expected colours, worked out here on their own rather than shared with
// the decoder.
// A channel of `bits` bits widened to 8 by repeating its bits.
std::uint8_t widen(unsigned c, int bits) {
    unsigned v = c << (8 - bits);
    for (int shift = bits; shift < 8; shift += bits)
        v |= (c << (8 - bits)) >> shift;
    return static_cast<std::uint8_t>(v);
}
void rgb555(std::uint8_t* p, unsigned v) {
    p[0] = widen((v >> 10) & 31, 5);
    p[1] = widen((v >> 5) & 31, 5);
    p[2] = widen(v & 31, 5);
    p[3] = 255;
}
void rgb565(std::uint8_t* p, unsigned v) {
    p[0] = widen((v >> 11) & 31, 5);
    p[1] = widen((v >> 5) & 63, 6);
    p[2] = widen(v & 31, 5);
    p[3] = 255;
}
void rgba4444(std::uint8_t* p, unsigned v) {
    p[0] = widen((v >> 12) & 15, 4);
    p[1] = widen((v >> 8) & 15, 4);
    p[2] = widen((v >> 4) & 15, 4);
    p[3] = widen(v & 15, 4);
}

int spanStart(int row) {
    return row <= 22 ? 23 - row : row - 22;
}
int spanWidth(int row) {
    return row <= 22 ? 2 * row + 1 : 91 - 2 * row;
}

} // namespace

Bytes spriteHeader(std::uint32_t width, std::uint32_t height, std::int32_t offsetX, std::int32_t offsetY,
                   std::uint8_t headerByte) {
    Bytes b;
    put32(b, width);
    put32(b, height);
    put32(b, static_cast<std::uint32_t>(offsetX));
    put32(b, static_cast<std::uint32_t>(offsetY));
    b.push_back(headerByte);
    return b;
}

DrawnImage drawFloorTile(std::uint32_t seed) {
    Rng rng(seed);
    DrawnImage img;
    img.type = 0;
    img.width = img.height = 46;
    img.rgba.assign(46 * 46 * 4, 0);
    for (int row = 0; row < 46; ++row)
        for (int i = 0; i < spanWidth(row); ++i) {
            unsigned v = rng.next() & 0xFFFF; // bit 15 is noise the decoder ignores
            put16(img.record, v);
            rgb555(img.rgba.data() + (row * 46 + spanStart(row) + i) * 4, v);
        }
    return img;
}

DrawnImage drawTileEdge(std::uint32_t seed) {
    Rng rng(seed);
    DrawnImage img;
    img.type = 1;
    img.width = img.height = 46;
    img.rgba.assign(46 * 46 * 4, 0);
    img.edgeMask.assign(46 * 46, 0);
    const int first = 5, last = 40;
    img.record.push_back(first);
    img.record.push_back(last);
    for (int row = first; row <= last; ++row) {
        int width = spanWidth(row), position = 0;
        while (position < width) {
            if (rng.below(8) == 0) { // a run of nothing: any op goes
                img.record.push_back(static_cast<std::uint8_t>(rng.below(256)));
                img.record.push_back(0);
                continue;
            }
            int count = 1 + static_cast<int>(rng.below(static_cast<std::uint32_t>(std::min(width - position, 12))));
            int op = 1 + static_cast<int>(rng.below(3));
            img.record.push_back(static_cast<std::uint8_t>(op));
            img.record.push_back(static_cast<std::uint8_t>(count));
            for (int i = 0; i < count; ++i) {
                int at = row * 46 + spanStart(row) + position + i;
                if (op == 2) {
                    unsigned v = rng.next() & 0xFFFF;
                    put16(img.record, v);
                    rgb555(img.rgba.data() + at * 4, v);
                    img.edgeMask[static_cast<std::size_t>(at)] = 1;
                } else if (op == 3) {
                    img.edgeMask[static_cast<std::size_t>(at)] = 2;
                }
            }
            position += count;
        }
    }
    return img;
}

DrawnImage drawSideTileEdge(int side, std::uint16_t line) {
    DrawnImage img;
    img.type = 1;
    img.width = img.height = 46;
    img.rgba.assign(46 * 46 * 4, 0);
    img.edgeMask.assign(46 * 46, 0);
    const int first = 5, last = 40;
    img.record.push_back(first);
    img.record.push_back(last);
    // The pixel's distance in from the chosen side, doubled (the sides run
    // along the diagonals).
    auto inward = [side](int x, int y) {
        switch (side & 3) {
            case 0:
                return x + y - 23;
            case 1:
                return 23 - (x - y);
            case 2:
                return 69 - x - y;
            default:
                return 23 - (y - x);
        }
    };
    for (int row = first; row <= last; ++row) {
        const int start = spanStart(row), width = spanWidth(row);
        int position = 0;
        while (position < width) {
            auto kind = [&](int p) {
                const int d = inward(start + p, row);
                return d < 18 ? 2 : d < 21 ? 1 : 0;
            };
            const int k = kind(position);
            int count = 1;
            while (position + count < width && kind(position + count) == k)
                ++count;
            img.record.push_back(static_cast<std::uint8_t>(k == 0 ? 1 : k == 1 ? 2 : 3));
            img.record.push_back(static_cast<std::uint8_t>(count));
            for (int i = 0; i < count; ++i) {
                const int at = row * 46 + start + position + i;
                if (k == 1) {
                    put16(img.record, line);
                    rgb555(img.rgba.data() + at * 4, line);
                }
                img.edgeMask[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(k);
            }
            position += count;
        }
    }
    return img;
}

DrawnImage drawFullImage(std::uint8_t type, std::int32_t width, std::int32_t height, std::uint32_t seed) {
    Rng rng(seed);
    DrawnImage img;
    img.type = type;
    img.width = width;
    img.height = height;
    img.offsetX = -width / 2;
    img.offsetY = -height;
    img.headerByte = static_cast<std::uint8_t>(seed);
    img.record = spriteHeader(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), img.offsetX,
                              img.offsetY, img.headerByte);
    img.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    for (std::size_t i = 0; i < img.rgba.size() / 4; ++i) {
        unsigned v = rng.next() & 0xFFFF;
        put16(img.record, v);
        rgb555(img.rgba.data() + i * 4, v);
        img.rgba[i * 4 + 3] = (v & 0x8000) ? 0 : 255;
    }
    return img;
}

DrawnImage drawRunLengthSprite(std::uint8_t type, std::int32_t width, std::int32_t height, std::uint32_t seed) {
    Rng rng(seed);
    DrawnImage img;
    img.type = type;
    img.width = width;
    img.height = height;
    img.offsetX = static_cast<std::int32_t>(rng.below(64)) - 32;
    img.offsetY = -static_cast<std::int32_t>(rng.below(64));
    img.headerByte = static_cast<std::uint8_t>(rng.next());
    img.record = spriteHeader(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), img.offsetX,
                              img.offsetY, img.headerByte);
    const std::size_t plane = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    img.rgba.assign(plane * 4, 0);
    const bool rgb = type == 8;
    for (int row = 0; row < height && width > 0; ++row) {
        int column = 0;
        while (column < width) {
            int count = static_cast<int>(rng.below(static_cast<std::uint32_t>(std::min(width - column, 40)) + 1));
            std::uint32_t kind = rng.below(rgb ? 2 : 4);
            std::uint8_t high = static_cast<std::uint8_t>(rng.below(16) << 4);
            std::uint8_t op = kind == 0   ? (rng.below(2) ? 1 : 6)
                              : kind == 1 ? (rng.below(2) ? 2 : 7)
                              : kind == 2 ? 4
                                          : 5;
            img.record.push_back(static_cast<std::uint8_t>(op | high));
            img.record.push_back(static_cast<std::uint8_t>(count));
            if (kind == 2 && img.materials.empty()) // also for a run of no pixels
                img.materials.assign(plane, 0);
            for (int i = 0; i < count; ++i) {
                std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                                 static_cast<std::size_t>(column + i);
                std::uint8_t* p = img.rgba.data() + at * 4;
                if (kind == 1) {
                    unsigned v = rng.next() & 0xFFFF;
                    put16(img.record, v);
                    rgb ? rgb565(p, v) : rgb555(p, v);
                } else if (kind == 2) {
                    std::uint8_t grey = static_cast<std::uint8_t>(rng.next());
                    img.record.push_back(grey);
                    p[0] = p[1] = p[2] = grey;
                    p[3] = 255;
                    img.materials[at] = static_cast<std::uint8_t>((high >> 4) + 1);
                } else if (kind == 3) {
                    unsigned v = rng.next() & 0xFFFF;
                    put16(img.record, v);
                    rgba4444(p, v);
                }
            }
            column += count;
        }
    }
    return img;
}

DrawnImage drawSolidImage(std::int32_t width, std::int32_t height, std::uint16_t colour, std::int32_t offsetX,
                          std::int32_t offsetY) {
    DrawnImage img;
    img.type = 2;
    img.width = width;
    img.height = height;
    img.offsetX = offsetX;
    img.offsetY = offsetY;
    img.record = spriteHeader(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), offsetX, offsetY);
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    img.rgba.assign(count * 4, 0);
    for (std::size_t i = 0; i < count; ++i) {
        put16(img.record, colour);
        rgb555(img.rgba.data() + i * 4, colour);
        img.rgba[i * 4 + 3] = (colour & 0x8000) ? 0 : 255;
    }
    return img;
}

DrawnImage drawShapeImage(std::int32_t width, std::int32_t height,
                          const std::function<std::uint16_t(int x, int y)>& pixel, std::int32_t offsetX,
                          std::int32_t offsetY) {
    DrawnImage img;
    img.type = 2;
    img.width = width;
    img.height = height;
    img.offsetX = offsetX;
    img.offsetY = offsetY;
    img.record = spriteHeader(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), offsetX, offsetY);
    img.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    std::size_t i = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, ++i) {
            const std::uint16_t colour = pixel(x, y);
            put16(img.record, colour);
            rgb555(img.rgba.data() + i * 4, colour);
            img.rgba[i * 4 + 3] = (colour & 0x8000) ? 0 : 255;
        }
    return img;
}

DrawnImage drawPaintedSprite(std::int32_t width, std::int32_t height,
                             const std::function<SpritePixel(int x, int y)>& pixel, std::int32_t offsetX,
                             std::int32_t offsetY) {
    DrawnImage img;
    img.type = 3;
    img.width = width;
    img.height = height;
    img.offsetX = offsetX;
    img.offsetY = offsetY;
    img.record = spriteHeader(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), offsetX, offsetY);
    const std::size_t plane = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    img.rgba.assign(plane * 4, 0);
    img.materials.assign(plane, 0);
    for (int row = 0; row < height; ++row) {
        std::vector<SpritePixel> line;
        for (int column = 0; column < width; ++column) {
            line.push_back(pixel(column, row));
            const SpritePixel& px = line.back();
            if (px.kind == SpritePixel::material && (px.colourClass < 1 || px.colourClass > 16))
                throw std::invalid_argument("image bag builder: colour classes run from 1 to 16");
        }
        for (int column = 0; column < width;) {
            const SpritePixel& first = line[static_cast<std::size_t>(column)];
            int count = 1;
            while (column + count < width && count < 255) {
                const SpritePixel& next = line[static_cast<std::size_t>(column + count)];
                if (next.kind != first.kind ||
                    (first.kind == SpritePixel::material && next.colourClass != first.colourClass))
                    break;
                ++count;
            }
            const std::uint8_t op = first.kind == SpritePixel::clear ? 1
                                    : first.kind == SpritePixel::colour
                                        ? 2
                                        : static_cast<std::uint8_t>(4 | ((first.colourClass - 1) << 4));
            img.record.push_back(op);
            img.record.push_back(static_cast<std::uint8_t>(count));
            for (int i = 0; i < count; ++i) {
                const SpritePixel& px = line[static_cast<std::size_t>(column + i)];
                const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                                       static_cast<std::size_t>(column + i);
                std::uint8_t* p = img.rgba.data() + at * 4;
                if (px.kind == SpritePixel::material) {
                    img.record.push_back(px.grey);
                    p[0] = p[1] = p[2] = px.grey;
                    p[3] = 255;
                    img.materials[at] = px.colourClass;
                } else if (px.kind == SpritePixel::colour) {
                    put16(img.record, px.rgb555);
                    rgb555(p, px.rgb555);
                }
            }
            column += count;
        }
    }
    return img;
}

DrawnImage drawClassedImage(std::int32_t width, std::int32_t height, std::uint16_t colour, std::uint8_t grey,
                            std::uint8_t colourClass, std::int32_t offsetX, std::int32_t offsetY) {
    if (colourClass < 1 || colourClass > 16)
        throw std::invalid_argument("image bag builder: colour classes run from 1 to 16");
    const int half = width / 2;
    return drawPaintedSprite(
        width, height,
        [&](int x, int) {
            SpritePixel px;
            if (x >= half) {
                px.kind = SpritePixel::material;
                px.grey = grey;
                px.colourClass = colourClass;
            } else {
                px.kind = SpritePixel::colour;
                px.rgb555 = colour;
            }
            return px;
        },
        offsetX, offsetY);
}

BagFiles imageBagOf(const std::vector<DrawnImage>& images, const std::vector<std::string>& names) {
    BagSegment segment;
    for (std::size_t i = 0; i < images.size(); ++i) {
        BagImage entry;
        entry.rawName = i < names.size() ? names[i] : "img" + std::to_string(i) + ".pcx";
        entry.type = images[i].type;
        entry.record = images[i].record;
        segment.images.push_back(std::move(entry));
    }
    return buildImageBag({segment}, false);
}

BagFiles buildImageBag(const std::vector<BagSegment>& segments, bool packedMagic, std::uint32_t headerWordA,
                       std::uint32_t headerWordB) {
    BagFiles files;
    Bytes& idx = files.index;
    std::uint32_t imageCount = 0;
    for (const BagSegment& s : segments)
        imageCount += static_cast<std::uint32_t>(s.images.size());
    put32(idx, packedMagic ? 0xFAEDBCEBu : 0xFAEDBCEAu);
    put32(idx, 0); // the index size, filled in at the end
    put32(idx, static_cast<std::uint32_t>(segments.size()));
    put32(idx, headerWordA);
    put32(idx, headerWordB);
    put32(idx, imageCount);
    for (const BagSegment& s : segments) {
        if (s.compressed && !packedMagic)
            throw std::invalid_argument("image bag builder: a compressed segment needs the packed magic");
        if (s.singleImage && s.images.size() != 1)
            throw std::invalid_argument("image bag builder: a single-image segment holds one image");
        Bytes unpacked;
        for (const BagImage& image : s.images)
            unpacked.insert(unpacked.end(), image.record.begin(), image.record.end());
        Bytes stored = s.compressed ? qor::qxzCompress(unpacked) : unpacked;
        if (s.compressed && stored.size() == unpacked.size())
            throw std::invalid_argument("image bag builder: a compressed segment came out at its own size");
        put32(idx, s.word);
        put32(idx, static_cast<std::uint32_t>(unpacked.size()));
        if (packedMagic)
            put32(idx, static_cast<std::uint32_t>(stored.size()));
        put32(idx, s.singleImage ? 0xFFFFFFFFu : static_cast<std::uint32_t>(s.images.size()));
        for (const BagImage& image : s.images) {
            idx.push_back(static_cast<std::uint8_t>(image.rawName.size()));
            idx.insert(idx.end(), image.rawName.begin(), image.rawName.end());
            idx.push_back(image.type);
            put32(idx, static_cast<std::uint32_t>(image.record.size()));
            put32(idx, image.secondWord);
        }
        files.bag.insert(files.bag.end(), stored.begin(), stored.end());
    }
    auto size = static_cast<std::uint32_t>(idx.size());
    for (int i = 0; i < 4; ++i)
        idx[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
    return files;
}

SyntheticBag syntheticImageBag(int segmentCount, int imagesPerSegment, std::uint32_t seed) {
    SyntheticBag out;
    Rng rng(seed);
    int number = 0;
    for (int s = 0; s < segmentCount; ++s) {
        BagSegment segment;
        segment.compressed = s % 2 == 1;
        segment.word = static_cast<std::uint32_t>(s);
        for (int i = 0; i < imagesPerSegment; ++i, ++number) {
            DrawnImage img;
            std::uint32_t imageSeed = rng.next();
            switch (number % 6) {
                case 0:
                    img = drawFloorTile(imageSeed);
                    break;
                case 1:
                    img = drawTileEdge(imageSeed);
                    break;
                case 2:
                    img = drawFullImage(number % 12 == 2 ? 2 : 7, 17, 9, imageSeed);
                    break;
                case 3:
                    img = drawRunLengthSprite(8, 40, 30, imageSeed);
                    break;
                default:
                    img = drawRunLengthSprite(static_cast<std::uint8_t>(3 + number % 4), 64, 48, imageSeed);
                    break;
            }
            BagImage entry;
            entry.rawName = "img" + std::to_string(number) + ".pcx";
            entry.type = img.type;
            entry.record = img.record;
            entry.secondWord = imageSeed;
            segment.images.push_back(std::move(entry));
            out.images.push_back(std::move(img));
        }
        out.segments.push_back(std::move(segment));
    }
    return out;
}

} // namespace qor::testdata

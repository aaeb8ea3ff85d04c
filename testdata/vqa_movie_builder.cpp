#include "testdata/vqa_movie_builder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qor::testdata {
namespace {

void putBigEndian32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

void putLittle(Bytes& out, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

void append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

} // namespace

Bytes encodeVqaHeader(const video::VqaHeader& header) {
    Bytes out(video::kVqaHeaderSize, 0);
#define VQA_HEADER_FIELD(name, offset, type)                                   \
    for (std::size_t i = 0; i < sizeof(type); ++i) {                           \
        out[(offset) + i] = static_cast<std::uint8_t>(header.name >> (8 * i)); \
    }
#include "qor/video/vqa_header_fields.def"
#undef VQA_HEADER_FIELD
    return out;
}

video::VqaHeader hiColorHeader(std::uint16_t width, std::uint16_t height, std::uint8_t blockHeight,
                               std::uint16_t frameCount, std::uint16_t maxBlocks) {
    video::VqaHeader h;
    h.version = 3;
    h.frameCount = frameCount;
    h.width = width;
    h.height = height;
    h.blockWidth = 4;
    h.blockHeight = blockHeight;
    h.frameRate = 15;
    h.maxBlocks = maxBlocks;
    h.colourMode = 4;
    h.maxCodebookSize = static_cast<std::uint32_t>(maxBlocks) * blockHeight * 8;
    return h;
}

Bytes vqaChunk(std::string_view tag, const Bytes& data) {
    Bytes out(tag.begin(), tag.end());
    putBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    append(out, data);
    if (data.size() % 2 != 0) {
        out.push_back(0);
    }
    return out;
}

Bytes vqaChunk(std::string_view tag, std::initializer_list<Bytes> chunks) {
    Bytes data;
    for (const Bytes& c : chunks) {
        append(data, c);
    }
    return vqaChunk(tag, data);
}

Bytes vqaFile(const std::vector<Bytes>& chunks) {
    Bytes body{'W', 'V', 'Q', 'A'};
    for (const Bytes& c : chunks) {
        append(body, c);
    }
    Bytes out{'F', 'O', 'R', 'M'};
    putBigEndian32(out, static_cast<std::uint32_t>(body.size()));
    append(out, body);
    return out;
}

Bytes vqaMovie(const video::VqaHeader& header, const std::vector<Bytes>& index, const std::vector<Bytes>& frames) {
    std::vector<Bytes> chunks{vqaChunk("VQHD", encodeVqaHeader(header))};
    chunks.insert(chunks.end(), index.begin(), index.end());
    chunks.push_back(vqaChunk("FINF", Bytes(4, 0)));
    chunks.insert(chunks.end(), frames.begin(), frames.end());
    return vqaFile(chunks);
}

Bytes loopIndex(std::uint16_t count, std::uint16_t flags, const std::vector<std::uint16_t>& frames) {
    Bytes head;
    putLittle(head, count, 2);
    putLittle(head, flags, 2);
    Bytes list;
    for (std::uint16_t f : frames) {
        putLittle(list, f, 2);
        putLittle(list, f, 2);
    }
    return vqaChunk("LINF", {vqaChunk("LINH", head), vqaChunk("LIND", list)});
}

Bytes codebookIndex(const std::vector<std::pair<std::uint16_t, std::uint32_t>>& entries) {
    Bytes list;
    for (auto [frame, size] : entries) {
        putLittle(list, frame, 2);
        putLittle(list, size, 4);
    }
    return vqaChunk("CINF", {vqaChunk("CIND", list)});
}

Bytes packLcw(const Bytes& data, bool relative) {
    Bytes out;
    if (relative) {
        out.push_back(0);
    }
    Bytes literals;
    auto flush = [&] {
        for (std::size_t at = 0; at < literals.size(); at += 63) {
            const std::size_t n = std::min<std::size_t>(63, literals.size() - at);
            out.push_back(static_cast<std::uint8_t>(0x80 | n));
            out.insert(out.end(), literals.begin() + static_cast<std::ptrdiff_t>(at),
                       literals.begin() + static_cast<std::ptrdiff_t>(at + n));
        }
        literals.clear();
    };
    std::vector<std::ptrdiff_t> head(1U << 16, -1);
    std::vector<std::ptrdiff_t> chain(data.size(), -1);
    auto hash3 = [&](std::size_t at) {
        return static_cast<std::size_t>((data[at] * 2654435761U ^ data[at + 1] * 40503U ^ data[at + 2]) & 0xFFFFU);
    };
    std::size_t indexed = 0;
    // Enters every position before `upTo` into the hash chains.
    auto index = [&](std::size_t upTo) {
        for (; indexed < upTo && indexed + 3 <= data.size(); ++indexed) {
            const std::size_t h = hash3(indexed);
            chain[indexed] = head[h];
            head[h] = static_cast<std::ptrdiff_t>(indexed);
        }
        indexed = std::max(indexed, upTo);
    };
    std::size_t p = 0;
    while (p < data.size()) {
        index(p);
        // A run of one byte: fill.
        std::size_t run = 1;
        while (p + run < data.size() && run < 0xFFFF && data[p + run] == data[p]) {
            ++run;
        }
        if (run >= 5) {
            flush();
            out.push_back(0xFE);
            putLittle(out, static_cast<std::uint32_t>(run), 2);
            out.push_back(data[p]);
            p += run;
            continue;
        }
        // The longest earlier match within reach of a 16-bit offset, among
        // the latest few positions that begin with the same three bytes.
        std::size_t bestLength = 0;
        std::size_t bestFrom = 0;
        if (p + 3 <= data.size()) {
            int tries = 64;
            for (std::ptrdiff_t from = head[hash3(p)]; from >= 0 && tries-- > 0;
                 from = chain[static_cast<std::size_t>(from)]) {
                const auto f = static_cast<std::size_t>(from);
                if (relative ? p - f > 0xFFFF : f > 0xFFFF) {
                    if (relative) {
                        break;
                    }
                    continue;
                }
                std::size_t n = 0;
                while (p + n < data.size() && n < 0xFFFF && data[f + n] == data[p + n]) {
                    ++n;
                }
                if (n > bestLength) {
                    bestLength = n;
                    bestFrom = f;
                }
            }
        }
        if (bestLength >= 6) {
            flush();
            const std::size_t offset = relative ? p - bestFrom : bestFrom;
            if (bestLength <= 64) {
                out.push_back(static_cast<std::uint8_t>(0xC0 | (bestLength - 3)));
            } else {
                out.push_back(0xFF);
                putLittle(out, static_cast<std::uint32_t>(bestLength), 2);
            }
            putLittle(out, static_cast<std::uint32_t>(offset), 2);
            p += bestLength;
            continue;
        }
        literals.push_back(data[p]);
        ++p;
    }
    flush();
    out.push_back(0x80);
    return out;
}

VqaCodebook VqaCodebook::gradients(std::uint8_t blockHeight, std::size_t count, std::uint16_t base) {
    VqaCodebook book;
    book.blockHeight = blockHeight;
    for (std::size_t e = 0; e < count; ++e) {
        std::vector<std::uint16_t> entry(static_cast<std::size_t>(blockHeight) * 4);
        for (std::size_t i = 0; i < entry.size(); ++i) {
            entry[i] = static_cast<std::uint16_t>((base + e * 37 + i) & 0x7FFF);
        }
        book.entries.push_back(std::move(entry));
    }
    return book;
}

Bytes VqaCodebook::bytes() const {
    Bytes out;
    for (const auto& entry : entries) {
        for (std::uint16_t v : entry) {
            putLittle(out, v, 2);
        }
    }
    return out;
}

VqaVectorWriter::VqaVectorWriter(const video::VqaHeader& header, const VqaCodebook& codebook,
                                 std::vector<std::uint16_t> previous)
    : width_(header.width),
      height_(header.height),
      blockHeight_(header.blockHeight),
      codebook_(codebook),
      picture_(std::move(previous)) {
    picture_.resize(width_ * height_, 0);
}

void VqaVectorWriter::word(std::uint16_t w) {
    putLittle(bytes_, w, 2);
}

void VqaVectorWriter::draw(std::uint16_t entry, bool keyed) {
    const std::size_t perRow = width_ / 4;
    const std::size_t bx = block_ % perRow;
    const std::size_t by = block_ / perRow;
    if (by * blockHeight_ >= height_) {
        throw std::logic_error("VqaVectorWriter: drawing past the frame");
    }
    const std::vector<std::uint16_t>& pixels = codebook_.entries.at(entry);
    for (std::size_t r = 0; r < blockHeight_; ++r) {
        for (std::size_t c = 0; c < 4; ++c) {
            const std::uint16_t v = pixels[r * 4 + c];
            if (!keyed || v != 0x8000) {
                picture_[(by * blockHeight_ + r) * width_ + bx * 4 + c] = v;
            }
        }
    }
    ++block_;
}

VqaVectorWriter& VqaVectorWriter::skip(std::uint8_t blocks) {
    // Only a skip that ends at or before the row's end moves the way the
    // block count says; the writer makes no other.
    const std::size_t perRow = width_ / 4;
    if (block_ % perRow + blocks > perRow) {
        throw std::logic_error("VqaVectorWriter: skip past the row's end");
    }
    word(blocks);
    block_ += blocks;
    return *this;
}

VqaVectorWriter& VqaVectorWriter::run(std::uint8_t entry, std::size_t times) {
    if (times < 2 || times > 64 || times % 2 != 0) {
        throw std::logic_error("VqaVectorWriter: run of an odd count");
    }
    word(static_cast<std::uint16_t>(0x2000 | ((times - 2) / 2) << 8 | entry));
    for (std::size_t i = 0; i < times; ++i) {
        draw(entry, false);
    }
    return *this;
}

VqaVectorWriter& VqaVectorWriter::list(std::uint8_t first, const std::vector<std::uint8_t>& more) {
    if (more.size() < 2 || more.size() > 64 || more.size() % 2 != 0) {
        throw std::logic_error("VqaVectorWriter: list of an odd count");
    }
    word(static_cast<std::uint16_t>(0x4000 | ((more.size() - 2) / 2) << 8 | first));
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    draw(first, false);
    for (std::uint8_t e : more) {
        draw(e, false);
    }
    return *this;
}

VqaVectorWriter& VqaVectorWriter::one(std::uint16_t entry) {
    word(static_cast<std::uint16_t>(0x6000 | entry));
    draw(entry, false);
    return *this;
}

VqaVectorWriter& VqaVectorWriter::oneKeyed(std::uint16_t entry) {
    word(static_cast<std::uint16_t>(0x8000 | entry));
    draw(entry, true);
    return *this;
}

VqaVectorWriter& VqaVectorWriter::repeat(std::uint16_t entry, std::uint8_t times) {
    word(static_cast<std::uint16_t>(0xA000 | entry));
    bytes_.push_back(times);
    for (std::size_t i = 0; i < times; ++i) {
        draw(entry, false);
    }
    return *this;
}

VqaVectorWriter& VqaVectorWriter::repeatKeyed(std::uint16_t entry, std::uint8_t times) {
    word(static_cast<std::uint16_t>(0xC000 | entry));
    bytes_.push_back(times);
    for (std::size_t i = 0; i < times; ++i) {
        draw(entry, true);
    }
    return *this;
}

VqaVectorWriter& VqaVectorWriter::nothing(std::uint16_t low) {
    word(static_cast<std::uint16_t>(0xE000 | (low & 0x1FFF)));
    return *this;
}

Bytes bandMovie(std::uint16_t width, std::uint16_t height, std::uint16_t frames, std::uint16_t sampleRate,
                std::uint16_t tint) {
    constexpr std::uint8_t kBlockHeight = 2;
    constexpr std::size_t kEntries = 16;
    video::VqaHeader h = hiColorHeader(width, height, kBlockHeight, frames, kEntries);
    if (sampleRate != 0) {
        h.flags = 1;
        h.sampleRate = sampleRate;
        h.channels = 1;
        h.bits = 16;
    }
    // Entry e: a flat colour from dark to the full tint, then back.
    VqaCodebook book;
    book.blockHeight = kBlockHeight;
    for (std::size_t e = 0; e < kEntries; ++e) {
        const std::size_t level = e < kEntries / 2 ? e * 2 + 1 : (kEntries - e) * 2 - 1;
        std::uint16_t c = 0;
        for (int shift : {0, 5, 10}) {
            const std::size_t part = (tint >> shift) & 31U;
            c = static_cast<std::uint16_t>(c | ((part * level / (kEntries - 1)) & 31U) << shift);
        }
        book.entries.emplace_back(std::size_t{kBlockHeight} * 4, c);
    }
    const std::size_t across = width / 4;
    const std::size_t rows = height / kBlockHeight;
    const std::size_t samplesPerFrame = sampleRate / 15U;
    std::vector<Bytes> chunks;
    std::vector<std::uint16_t> previous;
    std::size_t sample = 0;
    for (std::uint16_t f = 0; f < frames; ++f) {
        VqaVectorWriter draw(h, book, previous);
        for (std::size_t row = 0; row < rows; ++row) {
            const auto entry = static_cast<std::uint8_t>((row / 4 + kEntries * 4 - f) % kEntries);
            for (std::size_t left = across; left > 0;) {
                const std::size_t n = std::min<std::size_t>(left, 64);
                if (n >= 2 && n % 2 == 0) {
                    draw.run(entry, n);
                } else {
                    draw.one(entry);
                }
                left -= n >= 2 && n % 2 == 0 ? n : 1;
            }
        }
        previous = draw.picture();
        if (f == 0) {
            chunks.push_back(vqaChunk("VQFR", {vqaChunk("CBF0", book.bytes()), vqaChunk("VPTR", draw.bytes())}));
        } else {
            chunks.push_back(vqaChunk("VQFR", {vqaChunk("VPTR", draw.bytes())}));
        }
        if (samplesPerFrame != 0) {
            Bytes pcm;
            for (std::size_t i = 0; i < samplesPerFrame; ++i, ++sample) {
                const double phase = 2.0 * 3.14159265358979 * 330.0 * static_cast<double>(sample) / sampleRate;
                putLittle(pcm, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::sin(phase) * 1500.0)), 2);
            }
            chunks.push_back(vqaChunk("SND0", pcm));
        }
    }
    return vqaMovie(h, {}, chunks);
}

} // namespace qor::testdata

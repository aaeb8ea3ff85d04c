#include "qor/video/vqa_decoder.h"

#include "qor/core/format_error.h"
#include "qor/video/lcw.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace qor::video {
namespace {

std::uint16_t u16At(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t u32At(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool isCodebookOrPalette(std::uint32_t tag) {
    return tag == chunkTag("CBF0") || tag == chunkTag("CBFZ") || tag == chunkTag("CBP0") || tag == chunkTag("CBPZ") ||
           tag == chunkTag("CPL0") || tag == chunkTag("CPLZ");
}

bool isPlainVector(std::uint32_t tag) {
    return tag == chunkTag("VPTR") || tag == chunkTag("VPT0") || tag == chunkTag("VPTD") || tag == chunkTag("VPTK");
}

bool isPackedVector(std::uint32_t tag) {
    return tag == chunkTag("VPRZ") || tag == chunkTag("VPDZ") || tag == chunkTag("VPKZ") || tag == chunkTag("VPTZ");
}

// One block of a frame: where it is and how to draw codebook entries there.
class BlockPainter {
public:
    BlockPainter(std::uint16_t* frame, std::size_t width, std::size_t height, std::size_t blockHeight,
                 const std::vector<std::uint8_t>& codebook)
        : frame_(frame),
          width_(width),
          total_(width * height),
          blockHeight_(blockHeight),
          entryBytes_(blockHeight * 8),
          codebook_(codebook.data()),
          codebookSize_(codebook.size()) {}

    bool done() const { return rowStart_ + x_ >= total_; }

    // Moves on by `blocks`; only landing exactly on a block row's end wraps.
    void skip(std::size_t blocks) {
        x_ += 4 * blocks;
        if (x_ == width_) {
            x_ = 0;
            rowStart_ += width_ * blockHeight_;
        }
    }

    // Draws `entry` at the current block and moves to the next. With
    // `keyed`, pixels whose entry value is 0x8000 keep what they had.
    void draw(std::size_t entry, bool keyed) {
        const std::size_t at = rowStart_ + x_;
        const std::size_t first = entry * entryBytes_;
        if (x_ < width_ && at + (blockHeight_ - 1) * width_ + 4 <= total_ && first + entryBytes_ <= codebookSize_) {
            const std::uint8_t* e = codebook_ + first;
            for (std::size_t r = 0; r < blockHeight_; ++r) {
                std::uint16_t* row = frame_ + at + r * width_;
                for (std::size_t c = 0; c < 4; ++c, e += 2) {
                    const auto v = static_cast<std::uint16_t>(e[0] | (e[1] << 8));
                    if (!keyed || v != 0x8000) {
                        row[c] = v;
                    }
                }
            }
        } else {
            // Past a row's end after an overlong skip, at the bottom, or an
            // entry beyond the codebook: every pixel on its own.
            for (std::size_t r = 0; r < blockHeight_; ++r) {
                for (std::size_t c = 0; c < 4; ++c) {
                    const std::size_t pixel = at + r * width_ + c;
                    const std::size_t byte = first + (r * 4 + c) * 2;
                    const std::uint16_t v =
                        byte + 2 <= codebookSize_
                            ? static_cast<std::uint16_t>(codebook_[byte] | (codebook_[byte + 1] << 8))
                            : std::uint16_t{0};
                    if (pixel < total_ && (!keyed || v != 0x8000)) {
                        frame_[pixel] = v;
                    }
                }
            }
        }
        skip(1);
    }

private:
    std::uint16_t* frame_;
    std::size_t width_;
    std::size_t total_;
    std::size_t blockHeight_;
    std::size_t entryBytes_;
    const std::uint8_t* codebook_;
    std::size_t codebookSize_;
    std::size_t rowStart_ = 0; // first pixel of the block row
    std::size_t x_ = 0;        // column of the block within its row; may pass the width after a skip
};

// Runs the vector commands over a frame.
void paint(BlockPainter& painter, const std::uint8_t* v, std::size_t size) {
    std::size_t i = 0;
    while (size - i >= 2 && !painter.done()) {
        const std::uint16_t w = u16At(v + i);
        switch (w >> 13) {
            case 0:
                painter.skip(w & 0xFFU);
                i += 2;
                break;
            case 1: {
                const std::size_t times = ((w >> 8) & 0x1FU) * 2U + 2U;
                for (std::size_t k = 0; k < times && !painter.done(); ++k) {
                    painter.draw(w & 0xFFU, false);
                }
                i += 2;
                break;
            }
            case 2: {
                const std::size_t n = ((w >> 8) & 0x1FU) * 2U + 2U;
                painter.draw(w & 0xFFU, false);
                for (std::size_t k = 0; k < n && !painter.done(); ++k) {
                    const std::size_t at = i + 2 + k;
                    painter.draw(at < size ? v[at] : 0, false);
                }
                i = std::min(size, i + 2 + n);
                break;
            }
            case 3:
            case 4:
                painter.draw(w & 0x1FFFU, (w >> 13) == 4);
                i += 2;
                break;
            case 5:
            case 6: {
                const std::size_t times = i + 2 < size ? v[i + 2] : 0;
                for (std::size_t k = 0; k < times && !painter.done(); ++k) {
                    painter.draw(w & 0x1FFFU, (w >> 13) == 6);
                }
                i = std::min(size, i + 3);
                break;
            }
            default:
                i += 2;
                break;
        }
    }
}

} // namespace

VqaDecoder::VqaDecoder(MovieBytes bytes) : bytes_(std::move(bytes)) {
    if (bytes_ == nullptr) {
        throw FormatError("not a VQA file");
    }
    data_ = bytes_->data();
    end_ = vqaDataEnd(data_, bytes_->size());

    bool sawHeader = false;
    std::size_t at = kFirstChunk;
    for (;;) {
        const auto chunk = chunkAt(data_, at, end_);
        if (!chunk) {
            throw FormatError("VQA: no FINF before the frames");
        }
        at = chunk->next;
        if (chunk->tag == chunkTag("VQHD")) {
            if (chunk->size != kVqaHeaderSize) {
                throw FormatError("VQA: VQHD isn't 0x2A bytes");
            }
            header_ = decodeVqaHeader(data_ + chunk->data);
            sawHeader = true;
        } else if (chunk->tag == chunkTag("LINF") || chunk->tag == chunkTag("CINF")) {
            readIndex(*chunk);
        } else if (chunk->tag == chunkTag("FINF")) {
            break;
        }
    }

    const VqaHeader& h = header_;
    if (!sawHeader) {
        throw FormatError("VQA: no VQHD");
    }
    if (h.colourMode != 4 && h.colourMode != 1) {
        throw FormatError("VQA: not a HiColor movie (colour mode " + std::to_string(h.colourMode) + ")");
    }
    if (h.blockWidth != 4 || (h.blockHeight != 2 && h.blockHeight != 4) || h.width == 0 || h.width % 4 != 0 ||
        h.height == 0 || h.height % h.blockHeight != 0) {
        throw FormatError("VQA: unsupported block size");
    }
    if (h.width > kMaxMovieSide || h.height > kMaxMovieSide) {
        throw FormatError("VQA: " + std::to_string(h.width) + " x " + std::to_string(h.height) +
                          " is too big for a movie");
    }
    const std::size_t codebookBytes = std::size_t{h.maxBlocks} * h.blockHeight * 8 + 8;
    if (h.maxCodebookSize > codebookBytes) {
        throw FormatError("VQA: codebook larger than its buffer");
    }

    codebookBuffer_.assign(codebookBytes, 0);
    const std::size_t vectorBytes = std::size_t{h.width} / 4 * (h.height / h.blockHeight) * 2 + 4;
    vectorBuffer_.assign(vectorBytes / 4 * 4, 0);
    frameBuffer_.assign(std::size_t{h.width} * h.height, 0);
    chunkPos_ = at;
    next_ = std::make_shared<Codebook>();
    current_ = next_;
    saved_ = std::make_shared<Codebook>();
    drawing_ = current_;
}

void VqaDecoder::readIndex(const VqaChunk& container) {
    const std::size_t end = container.data + container.size;
    std::size_t at = container.data;
    while (const auto chunk = chunkAt(data_, at, end)) {
        at = chunk->next;
        const std::uint8_t* p = data_ + chunk->data;
        if (chunk->tag == chunkTag("LINH") && chunk->size >= 4) {
            loopCount_ = u16At(p);
            loopFlags_ = u16At(p + 2);
            sawLoopHeader_ = true;
        } else if (chunk->tag == chunkTag("LIND") && sawLoopHeader_) {
            for (std::size_t i = 0; i + 4 <= chunk->size && loopFrames_.size() < loopCount_; i += 4) {
                loopFrames_.push_back(u16At(p + i));
            }
        } else if (chunk->tag == chunkTag("CIND")) {
            for (std::size_t i = 0; i + 6 <= chunk->size; i += 6) {
                codebookSizes_.push_back({u16At(p + i), u32At(p + i + 2)});
            }
        }
    }
}

bool VqaDecoder::isLoopFrame(std::int32_t f) const {
    return loopsOn() && std::find(loopFrames_.begin(), loopFrames_.end(), f) != loopFrames_.end();
}

bool VqaDecoder::decodeFrame() {
    const std::int32_t f = frame_ + 1;
    if (failed_ || f >= header_.frameCount) {
        return false;
    }
    const bool restart = f == 0 || isLoopFrame(f);
    if (restart) {
        current_ = next_;
    }
    drawing_ = current_;
    vectorData_ = 0;
    vectorSize_ = 0;
    vectorPacked_ = false;
    vectorDrawable_ = false;

    bool sawLoopFrame = false;
    for (bool complete = false; !complete;) {
        const auto chunk = chunkAt(data_, chunkPos_, end_);
        if (!chunk) {
            return false;
        }
        chunkPos_ = chunk->next;
        bool ok = true;
        if (chunk->tag == chunkTag("VQFL")) {
            ok = handleContainer(*chunk, f);
            sawLoopFrame = true;
        } else if (isCodebookOrPalette(chunk->tag)) {
            ok = handleSubChunk(*chunk, f);
        } else if (chunk->tag == chunkTag("VQFR") || chunk->tag == chunkTag("VQFK")) {
            ok = handleContainer(*chunk, f);
            complete = true;
        } else if (isPlainVector(chunk->tag) || isPackedVector(chunk->tag)) {
            ok = handleSubChunk(*chunk, f);
            complete = true;
        }
        if (!ok) {
            failed_ = true;
            return false;
        }
    }
    if (restart && !sawLoopFrame) {
        current_ = saved_;
        drawing_ = saved_;
    }
    frame_ = f;
    draw();
    return true;
}

bool VqaDecoder::handleContainer(const VqaChunk& container, std::int32_t f) {
    const std::size_t end = container.data + container.size;
    std::size_t at = container.data;
    while (const auto chunk = chunkAt(data_, at, end)) {
        at = chunk->next;
        if (!handleSubChunk(*chunk, f)) {
            return false;
        }
    }
    return true;
}

std::uint32_t VqaDecoder::expectedCodebookSize(std::int32_t f) const {
    for (const CodebookSize& entry : codebookSizes_) {
        if (entry.frame > f) {
            return entry.size;
        }
    }
    return 0;
}

bool VqaDecoder::handleSubChunk(const VqaChunk& chunk, std::int32_t f) {
    const std::uint8_t* p = data_ + chunk.data;
    const std::uint32_t tag = chunk.tag;
    if (tag == chunkTag("CBF0") || tag == chunkTag("CBFZ")) {
        next_->bytes.assign(p, p + chunk.size);
        parts_ = 0;
        promote(tag == chunkTag("CBFZ"));
    } else if (tag == chunkTag("CBP0") || tag == chunkTag("CBPZ")) {
        if (gathered_.empty()) {
            expected_ = header_.codebookParts != 0 ? 0 : expectedCodebookSize(f);
        }
        gathered_.insert(gathered_.end(), p, p + chunk.size);
        ++parts_;
        bool complete = false;
        if (header_.codebookParts != 0) {
            complete = parts_ >= header_.codebookParts;
        } else if (gathered_.size() > expected_) {
            return false;
        } else {
            complete = gathered_.size() == expected_;
        }
        if (complete) {
            next_->bytes = std::move(gathered_);
            gathered_ = {};
            parts_ = 0;
            promote(tag == chunkTag("CBPZ"));
        }
    } else if (tag == chunkTag("CPL0") || tag == chunkTag("CPLZ")) {
        // Palettes belong to the 8-bit kinds; HiColor movies ignore them.
    } else if (isPlainVector(tag) || isPackedVector(tag)) {
        vectorData_ = chunk.data;
        vectorSize_ = chunk.size;
        vectorPacked_ = isPackedVector(tag);
        vectorDrawable_ = tag == chunkTag("VPTR") || tag == chunkTag("VPRZ");
    } else {
        return false;
    }
    return true;
}

void VqaDecoder::promote(bool compressed) {
    next_->compressed = compressed;
    next_->unpacked = false;
    current_ = next_;
    saved_ = next_;
    next_ = std::make_shared<Codebook>();
}

void VqaDecoder::draw() {
    if (!vectorDrawable_) {
        return;
    }
    Codebook& codebook = *drawing_;
    if (codebook.compressed) {
        // Unpacked once however many frames it draws; what the unpacking does
        // not reach keeps the buffer's earlier contents.
        if (!codebook.unpacked) {
            unpackLcw(codebook.bytes.data(), codebook.bytes.size(), codebookBuffer_.data(), codebookBuffer_.size());
            codebook.unpacked = true;
        }
    } else {
        const std::size_t n = std::min(codebook.bytes.size(), codebookBuffer_.size());
        std::copy_n(codebook.bytes.begin(), n, codebookBuffer_.begin());
        std::fill(codebookBuffer_.begin() + static_cast<std::ptrdiff_t>(n), codebookBuffer_.end(), std::uint8_t{0});
    }

    const std::uint8_t* vectors = data_ + vectorData_;
    std::size_t vectorSize = vectorSize_;
    if (vectorPacked_) {
        unpackLcw(vectors, vectorSize, vectorBuffer_.data(), vectorBuffer_.size());
        vectors = vectorBuffer_.data();
        vectorSize = vectorBuffer_.size();
    }
    BlockPainter painter(frameBuffer_.data(), header_.width, header_.height, header_.blockHeight, codebookBuffer_);
    paint(painter, vectors, vectorSize);
}

void VqaDecoder::frameRgba(std::uint8_t* out, std::size_t size) const {
    static constexpr std::array<std::uint8_t, 32> kWiden = [] {
        std::array<std::uint8_t, 32> t{};
        for (unsigned c = 0; c < 32; ++c) {
            t[c] = static_cast<std::uint8_t>((c << 3) | (c >> 2));
        }
        return t;
    }();
    const std::size_t pixels = std::min(frameBuffer_.size(), size / 4);
    for (std::size_t i = 0; i < pixels; ++i, out += 4) {
        const std::uint16_t v = frameBuffer_[i];
        out[0] = kWiden[(v >> 10) & 31U];
        out[1] = kWiden[(v >> 5) & 31U];
        out[2] = kWiden[v & 31U];
        out[3] = 255;
    }
}

} // namespace qor::video

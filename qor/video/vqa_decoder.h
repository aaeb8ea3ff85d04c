#pragma once
// The picture of a HiColor VQA movie, decoded frame by frame into a 15-bit
// frame buffer that is kept from one frame to the next. Used by one thread.

#include "qor/video/vqa_chunks.h"
#include "qor/video/vqa_header.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace qor::video {

// Largest width and height of a movie.
inline constexpr std::uint32_t kMaxMovieSide = 4096;

class VqaDecoder {
public:
    // A codebook as stored; one codebook can be current, saved and drawing at once.
    struct Codebook {
        std::vector<std::uint8_t> bytes;
        bool compressed = false; // the bytes are LCW-packed
        bool unpacked = false;   // and have been unpacked into the codebook buffer
    };
    // An entry of the codebook index: from which frame a codebook of this size comes.
    struct CodebookSize {
        std::uint16_t frame = 0;
        std::uint32_t size = 0;
    };

    // Checks the container and the header and prepares the buffers. Throws
    // FormatError ("not a VQA file", "VQA: ..."); nothing after that throws.
    explicit VqaDecoder(MovieBytes bytes);

    // Decodes the next frame. False at the end of the movie, when the data
    // runs out, and for good once a frame held something malformed.
    bool decodeFrame();

    // The frame buffer as RGBA: min(width x height, size / 4) pixels.
    void frameRgba(std::uint8_t* out, std::size_t size) const;

    const VqaHeader& header() const { return header_; }
    std::uint16_t frameCount() const { return header_.frameCount; }
    std::uint16_t width() const { return header_.width; }
    std::uint16_t height() const { return header_.height; }
    std::uint8_t frameRate() const { return header_.frameRate; }
    // The last decoded frame, -1 before the first.
    std::int32_t frame() const { return frame_; }
    bool failed() const { return failed_; }
    // RGB555 pixels, row after row.
    std::span<const std::uint16_t> pixels() const { return frameBuffer_; }

    bool loopsOn() const { return loopCount_ != 0 && (loopFlags_ & 3U) != 0; }

private:
    friend struct VqaDecoderTestAccess;

    using CodebookPtr = std::shared_ptr<Codebook>;

    void readIndex(const VqaChunk& container);
    bool isLoopFrame(std::int32_t f) const;
    bool handleContainer(const VqaChunk& container, std::int32_t f);
    bool handleSubChunk(const VqaChunk& chunk, std::int32_t f);
    void promote(bool compressed);
    std::uint32_t expectedCodebookSize(std::int32_t f) const;
    void draw();

    MovieBytes bytes_;
    const std::uint8_t* data_ = nullptr;
    std::size_t end_ = 0;
    VqaHeader header_;
    std::uint16_t loopCount_ = 0;
    std::uint16_t loopFlags_ = 0;
    bool sawLoopHeader_ = false;
    std::vector<std::uint16_t> loopFrames_;
    std::vector<CodebookSize> codebookSizes_;
    std::size_t chunkPos_ = 0;
    std::int32_t frame_ = -1;
    bool failed_ = false;

    CodebookPtr next_;
    CodebookPtr current_;
    CodebookPtr saved_;
    CodebookPtr drawing_;

    std::vector<std::uint8_t> gathered_;
    std::uint32_t parts_ = 0;
    std::uint32_t expected_ = 0;

    // The frame in hand's vector data, a view into the movie's bytes.
    std::size_t vectorData_ = 0;
    std::size_t vectorSize_ = 0;
    bool vectorPacked_ = false;
    bool vectorDrawable_ = false;

    std::vector<std::uint8_t> codebookBuffer_;
    std::vector<std::uint8_t> vectorBuffer_;
    std::vector<std::uint16_t> frameBuffer_;
};

} // namespace qor::video

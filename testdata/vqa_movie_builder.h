#pragma once

// Synthetic VQA movies: the container and its chunks, the header through the
// decoder's own field list, the loop and codebook indexes, an LCW packer,
// codebooks of small pictures, and vector data written command by command
// together with the picture those commands draw.

#include "qor/video/vqa_header.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::testdata {

using Bytes = std::vector<std::uint8_t>;

// The 42 bytes of a "VQHD" chunk.
Bytes encodeVqaHeader(const video::VqaHeader& header);

// A HiColor header (colour mode 4, blocks 4 wide, 15 frames a second, no
// sound) whose codebook buffer holds `maxBlocks` entries.
video::VqaHeader hiColorHeader(std::uint16_t width, std::uint16_t height, std::uint8_t blockHeight,
                               std::uint16_t frameCount, std::uint16_t maxBlocks);

// A chunk: tag, big-endian length, data, and a pad byte after odd data.
Bytes vqaChunk(std::string_view tag, const Bytes& data);
// A container chunk holding the given chunks.
Bytes vqaChunk(std::string_view tag, std::initializer_list<Bytes> chunks);
// "FORM", the size, "WVQA" and the chunks.
Bytes vqaFile(const std::vector<Bytes>& chunks);
// A whole movie: "VQHD", the chunks before the frames (index containers),
// "FINF" and the chunks after it.
Bytes vqaMovie(const video::VqaHeader& header, const std::vector<Bytes>& index, const std::vector<Bytes>& frames);

// "LINF" with "LINH" (count, flags) and "LIND" (the loop frames).
Bytes loopIndex(std::uint16_t count, std::uint16_t flags, const std::vector<std::uint16_t>& frames);
// "CINF" with "CIND": (frame, codebook size) entries.
Bytes codebookIndex(const std::vector<std::pair<std::uint16_t, std::uint32_t>>& entries);

// LCW-packs `data`: literals, fills and long copies, ending with 0x80. With
// `relative` the stream starts with 0 and its long copies give distances back.
Bytes packLcw(const Bytes& data, bool relative = false);

// Codebook entries: each blockHeight x 4 RGB555 pixels, row by row.
struct VqaCodebook {
    std::uint8_t blockHeight = 2;
    std::vector<std::vector<std::uint16_t>> entries;

    // Entry e filled with `colour` at pixel 0 and colour + 1, + 2, ... after it.
    static VqaCodebook gradients(std::uint8_t blockHeight, std::size_t count, std::uint16_t base);
    Bytes bytes() const;
};

// Vector data written command by command; the picture follows what each
// command draws, starting from `previous` (the frame before).
class VqaVectorWriter {
public:
    VqaVectorWriter(const video::VqaHeader& header, const VqaCodebook& codebook, std::vector<std::uint16_t> previous);

    VqaVectorWriter& skip(std::uint8_t blocks);                                       // command 0
    VqaVectorWriter& run(std::uint8_t entry, std::size_t times);                      // 1: times even, 2 to 64
    VqaVectorWriter& list(std::uint8_t first, const std::vector<std::uint8_t>& more); // 2: more.size() even, 2 to 64
    VqaVectorWriter& one(std::uint16_t entry);                                        // 3
    VqaVectorWriter& oneKeyed(std::uint16_t entry);                                   // 4
    VqaVectorWriter& repeat(std::uint16_t entry, std::uint8_t times);                 // 5
    VqaVectorWriter& repeatKeyed(std::uint16_t entry, std::uint8_t times);            // 6
    VqaVectorWriter& nothing(std::uint16_t low = 0);                                  // 7

    const Bytes& bytes() const { return bytes_; }
    const std::vector<std::uint16_t>& picture() const { return picture_; }

private:
    void word(std::uint16_t w);
    void draw(std::uint16_t entry, bool keyed);

    std::size_t width_;
    std::size_t height_;
    std::size_t blockHeight_;
    VqaCodebook codebook_;
    std::vector<std::uint16_t> picture_;
    std::size_t block_ = 0;
    Bytes bytes_;
};

// A playable movie for the fixture game folder and the player's tests:
// width x height (multiples of 4 and 2), `frames` frames at 15 fps of
// coloured bands that move down a row of blocks each frame, tinted by
// `tint` (an RGB555 colour), and, when `sampleRate` is not 0, a quiet
// 16-bit mono tone cut into one sound chunk per frame.
Bytes bandMovie(std::uint16_t width, std::uint16_t height, std::uint16_t frames, std::uint16_t sampleRate,
                std::uint16_t tint);

} // namespace qor::testdata

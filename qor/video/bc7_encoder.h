#pragma once

#include <cstdint>
#include <vector>

namespace qor::video {

// The BC7 blocks of a width x height RGBA image (rows from the top, no
// padding), 16 bytes for each 4 x 4 block of the image padded to whole
// blocks with opaque black, in rows of blocks from the top, each row from
// the left. Smooth blocks take mode 6 (one line through RGBA, 16 steps);
// blocks with hard edges may take a two-subset mode (1 for opaque blocks,
// 7 where alpha varies) when it comes closer. Every call stands alone: any
// number of threads may encode at once. lambda above 0 trades a little fidelity for bytes that compress
// better: a block whose best encoding is barely better than repeating one
// of the last few blocks' bytes repeats them (lambda is the mean squared
// error a channel may gain). The caller passes a width and height above 0
// and width x height x 4 bytes.
std::vector<std::uint8_t> encodeBc7Level(const std::uint8_t* rgba, std::int32_t width, std::int32_t height,
                                         float lambda);

} // namespace qor::video

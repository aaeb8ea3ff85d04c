#pragma once

// What the tests read of a VqaDecoder's own index: the loop frames and the
// codebook sizes it found.

#include "qor/video/vqa_decoder.h"

#include <cstdint>
#include <vector>

namespace qor::video {

struct VqaDecoderTestAccess {
    static const std::vector<std::uint16_t>& loopFrames(const VqaDecoder& d) { return d.loopFrames_; }
    static const std::vector<VqaDecoder::CodebookSize>& codebookSizes(const VqaDecoder& d) { return d.codebookSizes_; }
};

} // namespace qor::video

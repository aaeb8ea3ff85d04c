// BC7 levels of an image of any size from 1 x 1 to 300 x 300 and any pixels:
// every level of the chain is encoded to the size its layout calls for and
// decodes back; an image of one colour comes back as that colour.

#include "qorcontent/images/bc7_levels.h"

#include "qor/video/bc7_decoder.h"
#include "qor/video/pack_format.h"
#include "testdata/fuzz_input.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qor::testdata::FuzzInput in{data, size};
    const int width = in.take<std::uint16_t>() % 300 + 1;
    const int height = in.take<std::uint16_t>() % 300 + 1;
    const float lambda = static_cast<float>(in.take<std::uint8_t>() % 8) * 0.5f;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    std::vector<std::uint8_t> rgba(count);
    bool oneColour = true;
    for (std::size_t i = 0; i < count; ++i) {
        rgba[i] = in.size == 0 ? 0 : in.data[i % in.size];
        oneColour = oneColour && (i < 4 || rgba[i] == rgba[i - 4]);
    }
    const auto chain = videotools::mipLevels(rgba, width, height);
    const auto levels = videotools::encodeBc7(rgba, width, height, lambda);
    if (chain.empty() || chain.size() > 5 || levels.size() != chain.size())
        __builtin_trap();
    const auto layout = qor::video::bc7LevelLayout(width, height, static_cast<int>(levels.size()));
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (layout[i].width != chain[i].width || layout[i].height != chain[i].height ||
            levels[i].size() != layout[i].size)
            __builtin_trap();
        const auto back = qor::video::decodeBc7Level(levels[i].data(), levels[i].size(), layout[i]);
        if (back.size() != chain[i].rgba.size())
            __builtin_trap();
        if (i == 0 && oneColour && lambda == 0)
            for (std::size_t b = 0; b < back.size(); ++b)
                if (std::abs(int(back[b]) - int(rgba[b % 4])) > 2)
                    __builtin_trap();
    }
    return 0;
}

#include "qorcontent/images/bc7_levels.h"

#include "qor/video/bc7_encoder.h"
#include "qor/video/image_halving.h"

#include <stdexcept>

namespace videotools {
namespace {

constexpr std::size_t kMaxLevels = 5;
constexpr std::int32_t kMinSideToHalve = 16;

void checkImage(const std::vector<std::uint8_t>& rgba, std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("encodeBc7: empty image");
    if (rgba.size() / 4 / static_cast<std::size_t>(width) != static_cast<std::size_t>(height) ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        throw std::invalid_argument("encodeBc7: pixels don't match the size");
}

} // namespace

std::vector<MipLevel> mipLevels(const std::vector<std::uint8_t>& rgba, std::int32_t width, std::int32_t height) {
    checkImage(rgba, width, height);
    std::vector<MipLevel> chain;
    chain.push_back({rgba, width, height});
    while (chain.size() < kMaxLevels && chain.back().width >= kMinSideToHalve &&
           chain.back().height >= kMinSideToHalve) {
        const MipLevel& last = chain.back();
        MipLevel next;
        next.rgba = qor::video::halveRgba(last.rgba, last.width, last.height);
        next.width = (last.width + 1) / 2;
        next.height = (last.height + 1) / 2;
        chain.push_back(std::move(next));
    }
    return chain;
}

std::vector<std::vector<std::uint8_t>> encodeBc7(const std::vector<std::uint8_t>& rgba, std::int32_t width,
                                                 std::int32_t height, float lambda) {
    std::vector<std::vector<std::uint8_t>> out;
    for (const MipLevel& level : mipLevels(rgba, width, height))
        out.push_back(qor::video::encodeBc7Level(level.rgba.data(), level.width, level.height, lambda));
    return out;
}

} // namespace videotools

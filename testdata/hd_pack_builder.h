#pragma once

// HD image packs for the fixtures: drawn images at a whole multiple of their
// size, in colours of their own, written with the project's pack writer.

#include "testdata/image_bag_builder.h"

#include "qor/video/pack_image.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qor::testdata {

// The drawn image at scale times its size (every plane repeated scale x
// scale), its colours turned from (R, G, B) to (B, R, G) so that a picture
// shows which pixels came from the pack; alpha and the stock header stay.
qor::video::PackImage scaledPackImage(const DrawnImage& image, int scale, std::string name);

// The same image as BC7 blocks (each 4 x 4 block one colour, the block's
// first pixel), with every level down to 1 x 1.
qor::video::PackImage bc7PackImage(const DrawnImage& image, int scale, std::string name);

// Writes a pack of entryCount slots with the given images in their slots;
// sourceCrc is the CRC-32 of the video.idx it stands beside (0: none).
struct HdSlot {
    std::uint32_t slot = 0;
    qor::video::PackImage image;
};
void writeHdPack(const std::filesystem::path& path, std::uint32_t entryCount, const std::vector<HdSlot>& slots,
                 std::uint32_t sourceCrc);

} // namespace qor::testdata

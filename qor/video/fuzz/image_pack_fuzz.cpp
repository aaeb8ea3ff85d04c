// Arbitrary bytes as an HD image pack held in memory: opened, every slot read
// with the CRC check on and off and BC7 levels decoded or kept, and names
// looked up. Every failure must be a FormatError; a read image's planes must
// fit its size.

#include "qor/core/format_error.h"
#include "qor/video/image_pack.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void checkImage(const qor::video::PackImage& img, bool keepBc7) {
    const auto pixels = static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height);
    const bool noPixels = img.pixels.empty() && (keepBc7 || img.bc7Levels.empty());
    if ((!noPixels && img.pixels.size() != pixels * 4) || (!img.materials.empty() && img.materials.size() != pixels) ||
        (!img.edgeMask.empty() && img.edgeMask.size() != pixels))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        qor::video::ImagePack pack(std::vector<std::uint8_t>(data, data + size), "fuzz.qxp");
        for (std::size_t i = 0; i < pack.entries().size(); ++i) {
            if (pack.entries()[i].present())
                (void)pack.find(std::string(pack.name(i)));
            for (bool verify : {false, true})
                for (bool keepBc7 : {false, true}) {
                    try {
                        if (auto img = pack.read(i, verify, keepBc7))
                            checkImage(*img, keepBc7);
                    } catch (const qor::FormatError&) {
                    }
                }
        }
    } catch (const qor::FormatError&) {
    }
    return 0;
}

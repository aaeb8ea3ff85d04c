#include "qorcontent/images/pack_encoding.h"

#include "qorcontent/images/bc7_levels.h"

#include "qor/core/crc32.h"
#include "qor/core/files.h"

namespace videotools {

qor::video::EncodedImage encodeForPack(const qor::video::PackImage& image, const PackEncodeOptions& options) {
    if (options.bc7 && image.width > 0 && image.height > 0) {
        qor::video::PackImage copy = image;
        copy.bc7Levels = encodeBc7(copy.pixels, copy.width, copy.height, options.bc7RdoLambda);
        copy.pixels.clear();
        return qor::video::encodeImage(copy, options.level, true);
    }
    return qor::video::encodeImage(image, options.level, true);
}

std::uint32_t fileCrc(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = qor::readFile(path, qor::kMaxGameFileBytes);
    return qor::crc32(bytes.data(), bytes.size());
}

} // namespace videotools

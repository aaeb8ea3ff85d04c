// savePack of random edits over a random pack that the reader accepts (built
// from the input's numbers with the pack writer, or the input's own bytes as
// a pack file): the saved pack reads back with every slot its edit's stored
// bytes or the source's, an emptied slot empty; a save that fails leaves no
// file at the target.

#include "qorcontent/images/pack_save.h"

#include "qor/core/format_error.h"
#include "qor/video/image_pack.h"
#include "qor/video/image_pack_writer.h"
#include "testdata/fuzz_input.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path& folder() {
    static const fs::path path = [] {
        fs::path p = fs::temp_directory_path() / ("qor-pack-save-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p;
    }();
    return path;
}

qor::video::PackImage smallImage(qor::testdata::FuzzInput& in, int tag) {
    qor::video::PackImage image;
    image.name = "img" + std::to_string(tag) + ".pcx";
    image.width = in.take<std::uint8_t>() % 9;
    image.height = in.take<std::uint8_t>() % 9;
    image.sourceWidth = image.width / 2;
    image.sourceHeight = image.height / 2;
    image.offsetX = in.take<std::int8_t>();
    image.type = in.take<std::uint8_t>();
    const std::size_t pixels = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    image.pixels.resize(pixels * 4);
    for (auto& b : image.pixels)
        b = in.take<std::uint8_t>();
    if (in.take<std::uint8_t>() & 1)
        image.materials.assign(pixels, 3);
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qor::testdata::FuzzInput in{data, size};
    const fs::path source = folder() / "source.qxp";
    const fs::path target = folder() / "target.qxp";
    std::error_code ec;
    fs::remove(target, ec);

    if (in.take<std::uint8_t>() & 1) {
        std::ofstream(source, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(in.data), static_cast<std::streamsize>(in.size));
        in.size = 0;
    } else {
        const std::uint32_t slots = in.take<std::uint8_t>() % 40;
        qor::video::ImagePackWriter writer(source, slots, in.take<std::uint32_t>(), in.take<std::uint32_t>());
        for (std::uint32_t s = 0; s < slots; ++s)
            if (in.take<std::uint8_t>() & 1)
                writer.addImage(s, smallImage(in, static_cast<int>(s)), in.take<std::uint8_t>() % 4);
        writer.finish();
    }
    std::unique_ptr<qor::video::ImagePack> pack;
    try {
        pack = std::make_unique<qor::video::ImagePack>(source);
    } catch (const std::exception&) {
        return 0;
    }

    videotools::PackEdits edits;
    const int editCount = in.take<std::uint8_t>() % 16;
    for (int e = 0; e < editCount; ++e) {
        const std::uint32_t slot = in.take<std::uint8_t>() % 64;
        videotools::PendingImage pending;
        if (in.take<std::uint8_t>() & 1)
            pending.encoded = qor::video::encodeImage(smallImage(in, 100 + e), in.take<std::uint8_t>() % 3, true);
        edits[slot] = std::move(pending);
    }
    const std::uint32_t imageCount = in.take<std::uint8_t>() % 50;

    videotools::PackSaveResult result;
    try {
        result = videotools::savePack(source, imageCount, 7, 9, edits, target, {}, {});
    } catch (const qor::FormatError&) {
        if (fs::exists(target))
            __builtin_trap();
        return 0;
    }
    qor::video::ImagePack out(target);
    if (out.entries().size() != result.imageCount || out.sourceCrc() != 9 || out.carriedValue() != 7)
        __builtin_trap();
    for (std::size_t slot = 0; slot < out.entries().size(); ++slot) {
        const auto it = edits.find(static_cast<std::uint32_t>(slot));
        std::vector<std::uint8_t> expected;
        bool present = false;
        if (it != edits.end()) {
            present = it->second.encoded.has_value();
            if (present)
                expected = it->second.encoded->stored;
        } else if (slot < pack->entries().size() && pack->entries()[slot].present()) {
            present = true;
            expected = pack->slotBytes(slot);
        }
        if (out.entries()[slot].present() != present || out.slotBytes(slot) != expected)
            __builtin_trap();
        if (present && it != edits.end() && !out.read(slot))
            __builtin_trap();
    }
    return 0;
}

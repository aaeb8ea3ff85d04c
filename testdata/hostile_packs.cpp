#include "testdata/hostile_packs.h"

#include "qor/core/files.h"
#include "qor/video/pack_format.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <system_error>

#include <unistd.h>
#include <cerrno>

namespace qor::testdata {
namespace {

void putLe(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::vector<std::uint8_t> header(std::uint32_t entryCount, std::uint64_t indexOffset, std::uint64_t namesOffset,
                                 std::uint32_t namesSize, std::uint32_t sourceCrc) {
    std::vector<std::uint8_t> out(qor::video::kPackMagic, qor::video::kPackMagic + 8);
    putLe(out, qor::video::kPackNewestVersion, 4);
    putLe(out, entryCount, 4);
    putLe(out, indexOffset, 8);
    putLe(out, namesOffset, 8);
    putLe(out, namesSize, 4);
    putLe(out, entryCount, 4); // carried value
    putLe(out, sourceCrc, 4);
    out.resize(qor::video::kPackHeaderSize, 0);
    return out;
}

} // namespace

std::vector<std::uint8_t> zeroRunFrame(std::uint32_t size) {
    // A frame of one segment that says its size, then blocks that each
    // repeat one byte (a block regenerates at most 128 KiB).
    std::vector<std::uint8_t> frame;
    putLe(frame, 0xFD2FB528u, 4);
    frame.push_back(0xA0); // four bytes of content size, single segment
    putLe(frame, size, 4);
    constexpr std::uint32_t kBlock = 128 * 1024;
    std::uint32_t left = size;
    do {
        const std::uint32_t n = std::min(left, kBlock);
        left -= n;
        const std::uint32_t last = left == 0 ? 1 : 0;
        putLe(frame, last | (1u << 1) | (n << 3), 3);
        frame.push_back(0);
    } while (left > 0);
    return frame;
}

void writeSparsePack(const std::filesystem::path& path, std::uint32_t entryCount, std::uint32_t namesSize,
                     std::uint32_t sourceCrc) {
    const std::uint64_t namesOffset = qor::video::kPackHeaderSize;
    const std::uint64_t indexOffset = namesOffset + namesSize;
    const std::vector<std::uint8_t> bytes = header(entryCount, indexOffset, namesOffset, namesSize, sourceCrc);
    qor::writeFile(path, bytes.data(), bytes.size());
    const std::uint64_t size = indexOffset + std::uint64_t{entryCount} * qor::video::kPackEntrySize;
    if (::truncate(path.c_str(), static_cast<off_t>(size)) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot lengthen " + path.string());
}

void writeSharedFramePack(const std::filesystem::path& path, std::uint32_t entryCount, std::uint32_t slots,
                          std::uint32_t side, std::uint32_t sourceCrc) {
    if (slots > entryCount)
        throw std::invalid_argument("more present slots than entries");
    const std::uint64_t raw = std::uint64_t{side} * side * 4;
    if (raw > qor::video::kPackMaxPayload)
        throw std::invalid_argument("slot larger than a pack's payload");
    const std::vector<std::uint8_t> frame = zeroRunFrame(static_cast<std::uint32_t>(raw));
    const std::string name = "big.pcx";
    const std::uint64_t frameOffset = qor::video::kPackHeaderSize;
    const std::uint64_t namesOffset = frameOffset + frame.size();
    const std::uint64_t indexOffset = namesOffset + name.size();
    std::vector<std::uint8_t> bytes =
        header(entryCount, indexOffset, namesOffset, static_cast<std::uint32_t>(name.size()), sourceCrc);
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    bytes.insert(bytes.end(), name.begin(), name.end());
    for (std::uint32_t n = 0; n < entryCount; ++n) {
        const std::size_t start = bytes.size();
        if (n < slots) {
            putLe(bytes, frameOffset, 8);
            putLe(bytes, frame.size(), 4);
            putLe(bytes, raw, 4);
            putLe(bytes, 0, 4); // CRC, never reached
            putLe(bytes, 0, 4); // name offset
            putLe(bytes, name.size(), 2);
            bytes.push_back(3); // a sprite
            bytes.push_back(0);
            for (int i = 0; i < 2; ++i)
                putLe(bytes, side, 4); // stock size: the slot's own
            putLe(bytes, 0, 4);
            putLe(bytes, 0, 4);
            for (int i = 0; i < 2; ++i)
                putLe(bytes, side, 4);
            bytes.push_back(qor::video::kPlaneColour);
            bytes.push_back(qor::video::kCodecZstd);
            putLe(bytes, qor::video::kSlotPresent, 2);
            bytes.push_back(0);
        }
        bytes.resize(start + qor::video::kPackEntrySize, 0);
    }
    qor::writeFile(path, bytes.data(), bytes.size());
}

} // namespace qor::testdata

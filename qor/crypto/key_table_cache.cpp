#include "qor/crypto/key_table_cache.h"

#include <algorithm>

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/crc32.h"

namespace qor {

namespace {

constexpr std::string_view kMagic = "QKTC";
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kCacheSize = 4 + 4 + 8 + 4 + kKeyTableSize + 4;

} // namespace

std::vector<std::uint8_t> encodeKeyTableCache(const KeyTableCacheEntry& entry) {
    ByteWriter out;
    out.putBytes(kMagic.data(), kMagic.size());
    out.putU32(kVersion);
    out.putU32(std::uint32_t(entry.executableSize));
    out.putU32(std::uint32_t(entry.executableSize >> 32));
    out.putU32(entry.executableCrc);
    out.putBytes(entry.table.data(), entry.table.size());
    out.putU32(crc32(out.bytes.data(), out.bytes.size()));
    return std::move(out.bytes);
}

KeyTableCacheEntry decodeKeyTableCache(std::span<const std::uint8_t> bytes, std::string_view label) {
    ByteReader in(bytes, label);
    if (in.string(kMagic.size()) != kMagic) {
        in.position = 0;
        in.fail("not a key table cache");
    }
    const std::uint32_t version = in.u32();
    if (version != kVersion)
        in.fail("unknown version " + std::to_string(version));
    KeyTableCacheEntry entry;
    entry.executableSize = in.u64();
    entry.executableCrc = in.u32();
    const auto table = in.take(kKeyTableSize);
    std::copy(table.begin(), table.end(), entry.table.begin());
    const std::uint64_t checked = in.position;
    if (in.u32() != crc32(bytes.data(), checked)) {
        in.position = checked;
        in.fail("checksum does not match");
    }
    in.expectEnd();
    static_assert(kCacheSize == 920);
    return entry;
}

} // namespace qor

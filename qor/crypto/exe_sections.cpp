#include "qor/crypto/exe_sections.h"

#include <algorithm>

#include "qor/core/byte_reader.h"
#include "qor/core/format_error.h"

namespace qor {

namespace {

constexpr std::uint32_t kInitializedData = 0x00000040;
constexpr std::uint32_t kCode = 0x00000020;
constexpr std::uint32_t kExecutable = 0x20000000;
constexpr std::size_t kSectionHeaderSize = 40;

} // namespace

std::vector<ByteRange> initializedDataRanges(std::span<const std::uint8_t> executable) {
    std::vector<ByteRange> ranges;
    try {
        ByteReader in(executable, "executable");
        if (in.string(2) != "MZ")
            return {};
        in.take(0x3C - 2);
        const std::uint32_t peAt = in.u32();
        if (peAt > executable.size())
            return {};
        in.position = peAt;
        if (in.string(4) != std::string("PE\0\0", 4))
            return {};
        in.u16(); // machine
        const std::uint16_t sections = in.u16();
        in.take(12); // time stamp, symbol table, symbol count
        const std::uint16_t optionalSize = in.u16();
        in.u16(); // characteristics
        in.take(optionalSize);
        in.checkCount(sections, kSectionHeaderSize);
        for (std::uint16_t i = 0; i < sections; ++i) {
            in.take(8); // name
            in.take(8); // virtual size and address
            const std::uint32_t rawSize = in.u32();
            const std::uint32_t rawAt = in.u32();
            in.take(12); // relocations, line numbers and their counts
            const std::uint32_t flags = in.u32();
            if (!(flags & kInitializedData) || (flags & (kCode | kExecutable)))
                continue;
            const std::size_t begin = std::min<std::size_t>(rawAt, executable.size());
            const std::size_t end = std::min<std::size_t>(std::size_t(rawAt) + rawSize, executable.size());
            if (begin < end)
                ranges.push_back({begin, end});
        }
    } catch (const FormatError&) {
        return {};
    }
    std::sort(ranges.begin(), ranges.end(), [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
    std::vector<ByteRange> merged;
    for (const ByteRange& r : ranges) {
        if (!merged.empty() && r.begin <= merged.back().end)
            merged.back().end = std::max(merged.back().end, r.end);
        else
            merged.push_back(r);
    }
    return merged;
}

} // namespace qor

#include "qor/player/host_sections.h"

#include "qor/player/player_file.h"

#include <algorithm>

namespace qor::player {

bool isHostSection(std::uint32_t id) {
    return std::find(hostSectionIds.begin(), hostSectionIds.end(), id) != hostSectionIds.end();
}

std::vector<std::uint8_t> decipherPlayerFile(const std::uint8_t* data, std::size_t size, const StockKeys& keys) {
    std::vector<std::uint8_t> out;
    const std::size_t whole = size / 8 * 8;
    if (whole == 0)
        return std::vector<std::uint8_t>(4, 0);
    std::vector<std::uint8_t> plain(data, data + whole);
    decipherPlayerBytes(plain, keys);
    auto put32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    const WalkEnd how = walkSections(plain.data(), plain.size(), [&](const SectionSpan& s) {
        if (!isHostSection(s.id))
            return;
        put32(s.id);
        out.resize((out.size() + 7) / 8 * 8, 0);
        put32(s.length);
        put32(0);
        out.insert(out.end(), plain.begin() + static_cast<std::ptrdiff_t>(s.dataOffset),
                   plain.begin() + static_cast<std::ptrdiff_t>(s.dataOffset + s.length));
    });
    out.resize(out.size() + (how == WalkEnd::zeroId ? 8 : 4), 0);
    return out;
}

} // namespace qor::player

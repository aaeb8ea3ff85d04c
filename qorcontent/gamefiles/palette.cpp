#include "qorcontent/gamefiles/palette.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace videotools::content {

namespace {

struct SectionKind {
    std::string_view name;
    std::size_t size;
};

// Tried in this order.
constexpr std::array<SectionKind, 4> kKinds{{
    {"PALETTE", kPaletteBytes},
    {"LOOKUPTABLE", kLookupTableBytes},
    {"SHADEMAP", kShadeMapBytes},
    {"TRANSMAP", kBlendTableBytes},
}};

} // namespace

Palette parsePalette(const std::uint8_t* data, std::size_t size) {
    Palette p;
    std::size_t at = 0;
    while (at < size) {
        const std::size_t rest = size - at;
        const SectionKind* kind = nullptr;
        for (const SectionKind& k : kKinds)
            if (k.name.size() <= rest && std::equal(k.name.begin(), k.name.end(), data + at)) {
                kind = &k;
                break;
            }
        if (!kind)
            throw std::runtime_error(fmt::format("an unknown section at {}", at));
        p.sections.emplace_back(kind->name);
        at += kind->name.size();
        if (kind->size > size - at)
            throw std::runtime_error(fmt::format("{} cut short", kind->name));
        const std::uint8_t* begin = data + at;
        const std::uint8_t* end = begin + kind->size;
        if (kind == &kKinds[0])
            std::copy(begin, end, p.colours.begin());
        else if (kind == &kKinds[1])
            p.lookupTable.assign(begin, end);
        else if (kind == &kKinds[2])
            p.shadeMap.assign(begin, end);
        else
            p.blendTable.assign(begin, end);
        at += kind->size;
    }
    if (p.sections.empty() || p.sections.front() != "PALETTE")
        throw std::runtime_error("no PALETTE section first");
    return p;
}

} // namespace videotools::content

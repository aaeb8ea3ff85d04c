#pragma once

#include "qor/core/ascii_case.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace qor::video {

// Images are looked up by the part of their name before the last dot,
// without regard to ASCII letter case: "Floor.PNG" and "floor.bmp" name the
// same image, "a.b.c" is keyed "a.b" and ".png" has the empty key.
constexpr std::string_view nameStem(std::string_view name) noexcept {
    std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

// Stem to entry number; the views point into names the owner keeps unchanged.
using StemIndex = std::unordered_map<std::string_view, std::int32_t, CaseFreeHash, CaseFreeEqual>;

} // namespace qor::video

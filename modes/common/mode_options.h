#pragma once

// What the built-in modes read from their server context's option texts,
// and how their registry entries describe a command-line option.

#include "modes/registry/mode_entry.h"

#include <cstdint>
#include <string_view>

namespace qor::modes {

// The option's text as strtoul reads it (base 10, trailing text ignored, no
// number 0), kept modulo 2^32; the fallback when the key is absent.
std::uint32_t seedOption(const ServerContext& context, std::string_view key, std::uint32_t fallback);
// A toggle is on when present and not the text "0".
bool toggleOn(const ServerContext& context, std::string_view key);
// An option of the command line only: the host menu never lists it.
ModeOption switchOption(const char* key, const char* label, std::uint8_t kind, const char* switchName);

} // namespace qor::modes

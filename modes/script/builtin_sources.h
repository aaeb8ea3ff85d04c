// The Luau sources the program carries inside itself: its built-in map
// generator, the server scripts of its built-in scripted modes and the
// declaration files of its script APIs. None is read from disk.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace qor::modes {

struct BuiltinSource {
    std::string_view package;
    std::string_view path; // relative to the package's root
    std::string_view text;
};

// Every row, in the table's order; made once, never changed.
std::span<const BuiltinSource> builtinSources();

// The text of the first row whose package and path equal these byte for byte.
std::optional<std::string_view> findBuiltinSource(std::string_view package, std::string_view path);

namespace detail {
// The rows the build wrote from the source files.
std::span<const BuiltinSource> builtinSourceRows();
} // namespace detail

} // namespace qor::modes

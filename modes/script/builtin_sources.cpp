#include "modes/script/builtin_sources.h"

namespace qor::modes {

std::span<const BuiltinSource> builtinSources() {
    static const std::span<const BuiltinSource> rows = detail::builtinSourceRows();
    return rows;
}

std::optional<std::string_view> findBuiltinSource(std::string_view package, std::string_view path) {
    for (const BuiltinSource& row : builtinSources())
        if (row.package == package && row.path == path)
            return row.text;
    return std::nullopt;
}

} // namespace qor::modes

#pragma once
// The builtin reference's texts as the program carries them: the
// hand-written documentation and the generated usage counts (CR LF lines).

#include <string_view>

namespace qor::script {

std::string_view builtinDocsText() noexcept;
std::string_view builtinUsageText() noexcept;

} // namespace qor::script

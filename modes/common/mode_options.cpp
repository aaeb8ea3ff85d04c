#include "modes/common/mode_options.h"

#include <cstdlib>
#include <string>

namespace qor::modes {

std::uint32_t seedOption(const ServerContext& context, std::string_view key, std::uint32_t fallback) {
    const auto text = context.optionValue(key);
    if (!text)
        return fallback;
    const std::string copy(*text);
    const unsigned long long value = std::strtoull(copy.c_str(), nullptr, 10);
    return static_cast<std::uint32_t>(value & 0xFFFFFFFFull);
}

bool toggleOn(const ServerContext& context, std::string_view key) {
    const auto value = context.optionValue(key);
    return value && *value != "0";
}

ModeOption switchOption(const char* key, const char* label, std::uint8_t kind, const char* switchName) {
    ModeOption o;
    o.key = key;
    o.label = label;
    o.kind = kind;
    o.switchName = switchName;
    o.inHostMenu = false;
    return o;
}

} // namespace qor::modes

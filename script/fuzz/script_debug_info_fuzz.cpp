// Reads arbitrary text as script debug information. What reads must write
// back to text that reads as the same information, and write the same text
// again.

#include "script/debug_info.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<qor::script::DebugInfo> info = qor::script::readDebugInfo(text);
    if (!info)
        return 0;
    std::string written = qor::script::writeDebugInfo(*info);
    std::optional<qor::script::DebugInfo> again = qor::script::readDebugInfo(written);
    if (!again || !(*again == *info))
        __builtin_trap();
    if (qor::script::writeDebugInfo(*again) != written)
        __builtin_trap();
    return 0;
}

#include "script/debug_info.h"

#include "qor/script/script_types.h"

namespace qor::script {

const FunctionDebugInfo* DebugInfo::findFunction(std::string_view name) const {
    for (const FunctionDebugInfo& f : functions)
        if (f.name == name)
            return &f;
    return nullptr;
}

std::uint8_t typeFromName(std::string_view name) {
    for (std::uint8_t code = 0; code <= 5; ++code)
        if (typeName(static_cast<Type>(code)) == name)
            return code;
    return 1;
}

} // namespace qor::script

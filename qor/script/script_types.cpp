#include "qor/script/script_types.h"

namespace qor::script {

std::string_view typeName(Type type) noexcept {
    switch (type) {
        case Type::Void:
            return "void";
        case Type::Int:
            return "int";
        case Type::Float:
            return "float";
        case Type::String:
            return "string";
        case Type::Object:
            return "object";
        case Type::Function:
            return "function";
    }
    return "?";
}

} // namespace qor::script

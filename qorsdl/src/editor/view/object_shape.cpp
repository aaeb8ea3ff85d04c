#include "qorsdl/src/editor/view/object_shape.h"

#include "qor/things/thing_db.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace qorsdl::editor {
namespace {

// One number from `at` on, leading blanks skipped; `at` moves past it. Only a
// finite value of zero or more counts; anything else is not read.
std::optional<float> readSize(const char*& at) {
    char* end = nullptr;
    const float value = std::strtof(at, &end);
    if (end == at)
        return std::nullopt;
    at = end;
    if (!std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

} // namespace

ObjectShape readObjectShape(const qor::things::ThingDb& things, const std::string& typeName) {
    ObjectShape shape;
    const qor::things::ThingType* type = things.find(typeName);
    if (!type)
        return shape;
    shape.known = true;
    if (const auto flags = type->lastField("FLAGS"); flags && flags->find("NO_COLLIDE") != std::string_view::npos)
        shape.collides = false;
    if (const auto extent = type->lastField("EXTENT")) {
        const std::string value(*extent);
        std::size_t from = std::string::npos;
        if (value.size() > 5 && value.starts_with("CIRCLE")) {
            shape.circle = true;
            from = 6;
        } else if (value.size() > 2 && value.starts_with("BOX")) {
            shape.box = true;
            from = 3;
        }
        if (from != std::string::npos) {
            const char* at = value.c_str() + from;
            if (const auto first = readSize(at)) {
                shape.first = *first;
                shape.hasFirst = true;
                if (const auto second = readSize(at)) {
                    shape.second = *second;
                    shape.hasSecond = true;
                }
            }
        }
    }
    if (const auto zsize = type->lastField("ZSIZE")) {
        const std::string value(*zsize);
        const char* at = value.c_str();
        char* end = nullptr;
        (void)std::strtof(at, &end);
        at = end;
        if (const auto top = readSize(at)) {
            shape.top = *top;
            shape.hasTop = true;
        }
    }
    return shape;
}

} // namespace qorsdl::editor

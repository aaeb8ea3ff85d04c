#pragma once

// The function names a map's handlers bind, as the compile checks them.

#include "mapedit/script/script_events.h"

#include <set>
#include <string>
#include <vector>

namespace qor::mapedit::scripttest {

// The distinct non-empty function names of handlerRefs, in byte order.
inline std::vector<std::string> handlerFunctions(const MapDocument& doc) {
    std::set<std::string> names;
    for (HandlerRef& ref : handlerRefs(doc))
        if (!ref.function.empty())
            names.insert(std::move(ref.function));
    return {names.begin(), names.end()};
}

} // namespace qor::mapedit::scripttest

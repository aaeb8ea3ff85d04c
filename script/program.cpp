#include "script/program.h"

namespace qor::script {

std::optional<std::size_t> Program::findFunction(std::string_view name) const {
    if (indexedCount == functions.size()) {
        auto it = functionIndex.find(name);
        if (it == functionIndex.end())
            return std::nullopt;
        return it->second;
    }
    for (std::size_t i = 0; i < functions.size(); ++i)
        if (functions[i].name == name)
            return i;
    return std::nullopt;
}

void Program::rebuildFunctionIndex() {
    functionIndex.clear();
    functionIndex.reserve(functions.size());
    for (std::size_t i = 0; i < functions.size(); ++i)
        functionIndex.emplace(functions[i].name, static_cast<std::uint32_t>(i)); // first wins
    indexedCount = functions.size();
}

std::optional<std::uint32_t> Program::mapFunction(const Program& newer, std::uint32_t number) const {
    if (number >= functions.size())
        return number;
    std::optional<std::size_t> found = newer.findFunction(functions[number].name);
    if (!found)
        return std::nullopt;
    return static_cast<std::uint32_t>(*found);
}

} // namespace qor::script

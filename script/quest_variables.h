#pragma once
// The quest variables a campaign carries from map to map: named words kept in
// insertion order, each scoped by the map that set it ("map:name"). The world
// holds the store; SetQuestStatus and its family reach it through the script
// host. Names compare ignoring ASCII case, except where a pattern says not.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor::script {

struct QuestVariable {
    std::string key; // map name, ':', variable name
    std::int32_t isFloat = 0;
    std::int32_t value = 0; // the integer, or the float's bits

    friend bool operator==(const QuestVariable&, const QuestVariable&) = default;
};

class QuestVariables {
public:
    // Crafted scripts could otherwise grow the store without end.
    static constexpr std::size_t kMaxRecords = 65536;

    std::vector<QuestVariable> records;

    // A name without a colon gets "mapName:" in front.
    static std::string scoped(std::string_view mapName, std::string_view name);

    // False when the store is full and the name is new (nothing stored).
    bool set(std::string_view mapName, std::string_view name, std::int32_t isFloat, std::int32_t value);
    // 0 when absent.
    std::int32_t get(std::string_view mapName, std::string_view name) const;
    void reset(std::string_view mapName, std::string_view pattern);
};

} // namespace qor::script

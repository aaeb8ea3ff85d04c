// The shared lookups of the built-in modes' data.

#include "modes/script_data/script_data.h"

#include "qor/map/xfer_enchantments.h"
#include "qor/things/spells.h"

#include <algorithm>
#include <stdexcept>

namespace qor::server {

namespace {

[[noreturn]] void fail(const qor::modes::LuauData& value, const char* what, const std::string& text) {
    throw std::runtime_error(value.place() + ": " + what + " " + text);
}

qor::ValueTree toTree(const qor::modes::LuauData& value) {
    using qor::modes::LuauData;
    switch (value.kind) {
        case LuauData::Boolean:
            return qor::ValueTree(value.boolean);
        case LuauData::Number:
            return qor::ValueTree(value.number);
        case LuauData::String:
            return qor::ValueTree(value.text);
        case LuauData::Table: {
            if (!value.items.empty())
                throw std::runtime_error(value.place() + " holds a list, not only named lines");
            qor::ValueTree table = qor::ValueTree::table();
            for (const auto& [name, field] : value.fields)
                table.set(name, toTree(field));
            return table;
        }
        case LuauData::Nil:
            break;
    }
    return {};
}

} // namespace

void checkCreatureSet(const SetNames& sets, const qor::modes::LuauData& value) {
    const std::string& text = value.asString();
    if (!sets.contains(text))
        fail(value, "no creature set", text);
}

std::uint32_t spellIdOf(const qor::modes::LuauData& value) {
    const std::string& text = value.asString();
    const std::optional<std::uint32_t> id = qor::things::spellId(text);
    if (!id)
        fail(value, "no spell", text);
    return *id;
}

std::uint32_t checkEnchantment(const qor::modes::LuauData& value) {
    const std::string& text = value.asString();
    const auto& names = qor::map::xfer::enchantmentNames;
    const auto it = std::find(names.begin(), names.end(), text);
    if (it == names.end())
        fail(value, "no enchantment", text);
    return static_cast<std::uint32_t>(it - names.begin());
}

std::vector<std::string> stringList(const qor::modes::LuauData& value) {
    std::vector<std::string> out;
    for (const qor::modes::LuauData& item : value.list())
        out.push_back(item.asString());
    return out;
}

qor::ValueTree textTable(const qor::modes::LuauData& text) {
    text.expect(qor::modes::LuauData::Table);
    qor::ValueTree root = qor::ValueTree::table();
    root.set("text", toTree(text));
    return root;
}

} // namespace qor::server

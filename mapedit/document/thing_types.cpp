#include "mapedit/document/thing_types.h"

#include "mapedit/document/map_document.h"
#include "qor/core/format_error.h"
#include "qor/things/thing_db.h"

namespace qor::mapedit {

map::XferTypeInfo requireType(const things::ThingDb& things, std::string_view typeName) {
    const things::ThingType* type = things.find(typeName);
    if (!type)
        throw FormatError("map editor: object type " + std::string(typeName) + " is not in thing.bin");
    return things::xferName(*type);
}

std::string typeCodeName(const MapDocument& doc, std::uint16_t code, const things::ThingDb& things) {
    if (code & 0x8000u) {
        const std::size_t index = code - 0x8000u;
        return index < things.types.size() ? things.types[index].name : std::string();
    }
    if (!doc.objectToc)
        return {};
    for (const map::ObjectTocEntry& e : doc.objectToc->entries)
        if (e.id == code)
            return e.name;
    return {};
}

} // namespace qor::mapedit

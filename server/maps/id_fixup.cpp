// Object ids held outside the world, carried through a map change's id
// table or reset when the change brought none.

#include "server/maps/carried_objects.h"

#include <algorithm>

namespace qor::server {

namespace {

std::uint32_t mapped(const IdMap& ids, std::uint32_t id, int mode) {
    switch (mode) {
        case 0:
        case 1:
            return translateRef(ids, id, RefKind::Translate);
        case 2: {
            // An object that was not carried stays told apart from none.
            const std::uint32_t to = translateRef(ids, id, RefKind::TranslateOrInvalid);
            return id != 0 && to == 0 ? 0xFFFFFFFFu : to;
        }
        case 3:
            return 0;
        default:
            return id;
    }
}

} // namespace

void remapObjectId(const IdMap* ids, std::uint32_t* field, int mode) {
    if (!field)
        return;
    *field = ids ? mapped(*ids, *field, mode) : 0;
}

void remapObjectField(const IdMap* ids, std::uint32_t* field, int mode) {
    if (mode == 6 || (mode == 4 && ids))
        return;
    remapObjectId(ids, field, mode);
}

void remapObjectIds(const IdMap* ids, std::vector<std::uint32_t>& list, int mode) {
    if (mode == 6)
        return;
    if (!ids || mode == 3) {
        list.clear();
        return;
    }
    for (std::uint32_t& id : list)
        id = mapped(*ids, id, mode);
    if (mode == 1)
        list.erase(std::remove(list.begin(), list.end(), 0u), list.end());
}

} // namespace qor::server

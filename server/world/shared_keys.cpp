// The quest's shared silver key: a lock that takes a silver key opens for a
// player without one while another player carries one.

#include "server/world/handler_atom.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

namespace qor::server {

ServerObject* World::silverKeyHolder() {
    for (ServerObject* p : playersBySlot()) {
        if (p->destroyed())
            continue;
        for (std::uint32_t id : p->inventory)
            if (ServerObject* o = objectById(id); o && !o->deleted && atomId(o->typeAtom) == atom::SilverKey)
                return o;
    }
    return nullptr;
}

} // namespace qor::server

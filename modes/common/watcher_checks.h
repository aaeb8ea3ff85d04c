// What the watchers' files share: the refusal of an empty report callback and
// the event of a selected player.
#pragma once

#include "modes/common/watchers.h"

#include <functional>
#include <stdexcept>
#include <string>

namespace qor::modes::detail {

// A check calls its report only after it changed its state (a name kept, an
// item dropped), so a report that can't be made is refused where it is stored.
template <class F>
void requireCallback(const F& callback, const char* operation) {
    if (!callback)
        throw std::invalid_argument(std::string(operation) + ": the report needs a callback");
}

// A report to a callback that may have never been set (a group whose
// director keeps enchantments but hears no reports).
inline void notify(const Watchers::Callback& callback, const server::WatchEvent& event) {
    if (callback)
        callback(event);
}

inline server::WatchEvent playerEvent(server::WatchEvent::Kind kind, const Watchers::PlayerRef& p) {
    server::WatchEvent e;
    e.kind = kind;
    e.peer = p.peer;
    e.player = p.player;
    e.object = p.object;
    return e;
}

} // namespace qor::modes::detail

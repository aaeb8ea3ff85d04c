#include "mapedit/session/roster_changes.h"

#include <algorithm>

namespace qor::mapedit {
namespace {

const SessionRosterEntry* find(const std::vector<SessionRosterEntry>& roster, std::uint32_t id) {
    const auto it =
        std::find_if(roster.begin(), roster.end(), [id](const SessionRosterEntry& r) { return r.memberId == id; });
    return it == roster.end() ? nullptr : &*it;
}

} // namespace

std::vector<std::string> rosterChanges(const std::vector<SessionRosterEntry>& before,
                                       const std::vector<SessionRosterEntry>& after) {
    std::vector<std::string> lines;
    for (const SessionRosterEntry& old : before) {
        const SessionRosterEntry* now = find(after, old.memberId);
        if (!now)
            lines.push_back(old.name + (old.role == 0 ? " left the game" : " left the session"));
        else if (old.role != 0 && now->role == 0)
            lines.push_back(now->name + " left the session");
        else if (old.role == 0 && now->role != 0)
            lines.push_back(now->name + " joined the session");
    }
    for (const SessionRosterEntry& now : after)
        if (!find(before, now.memberId))
            lines.push_back(now.name + (now.role == 0 ? " joined the game" : " joined the session"));
    return lines;
}

} // namespace qor::mapedit

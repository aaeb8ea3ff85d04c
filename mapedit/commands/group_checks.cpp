#include "mapedit/commands/group_checks.h"

#include "mapedit/commands/group_commands.h"
#include "mapedit/commands/marker_ids.h"

#include <unordered_map>
#include <unordered_set>

namespace qor::mapedit {
namespace {

// Numbers are shown signed, as scripts see them.
std::string signedText(std::uint32_t n) {
    return std::to_string(static_cast<std::int32_t>(n));
}

void checkMembers(const MapDocument& doc, const map::Group& group, std::vector<std::string>& out) {
    switch (group.kind) {
        case map::groupOfWalls:
            for (const map::GroupWall& w : group.wallMembers) {
                const bool inside = w.x >= 0 && w.x <= 255 && w.y >= 0 && w.y <= 255;
                if (!inside ||
                    !doc.walls.contains(Cell{static_cast<std::uint8_t>(w.x), static_cast<std::uint8_t>(w.y)}))
                    out.push_back("Member wall " + std::to_string(w.x) + "," + std::to_string(w.y) +
                                  ": no wall there.");
            }
            break;
        case map::groupOfWaypoints: {
            std::unordered_set<std::uint32_t> ids;
            for (const map::Waypoint& w : doc.wayPoints.waypoints)
                ids.insert(w.id);
            for (std::uint32_t m : group.members)
                if (!ids.contains(m))
                    out.push_back("Member waypoint " + signedText(m) + " doesn't exist.");
            break;
        }
        case map::groupOfObjects: {
            std::unordered_map<std::uint32_t, std::size_t> owners;
            for (const auto& [id, o] : doc.objects)
                ++owners[o.header.extent];
            for (std::uint32_t m : group.members) {
                const auto it = owners.find(m);
                const std::size_t count = it == owners.end() ? 0 : it->second;
                if (count == 0)
                    out.push_back("Member extent " + signedText(m) + ": no object has it.");
                else if (count > 1)
                    out.push_back("Member extent " + signedText(m) + ": " + std::to_string(count) +
                                  " objects share it.");
            }
            break;
        }
        case map::groupOfGroups: {
            if (group.members.empty()) {
                out.push_back(
                    "A group of groups with no members: the game's for-each crashes on it (add a member or "
                    "delete it).");
                break;
            }
            std::unordered_set<std::uint32_t> numbers;
            for (const map::Group& g : doc.groupData.groups)
                numbers.insert(g.id);
            const std::unordered_set<std::uint32_t> back = numbersReaching(doc, group.id);
            for (std::uint32_t m : group.members) {
                if (!numbers.contains(m))
                    out.push_back("Member group id " + signedText(m) + ": no group has it.");
                else if (back.contains(m))
                    out.push_back("Member group id " + signedText(m) +
                                  " leads back to this group (the walk never ends).");
            }
            break;
        }
        default:
            break;
    }
}

} // namespace

std::vector<std::string> checkGroup(const MapDocument& doc, std::size_t position) {
    std::vector<std::string> out;
    const auto& groups = doc.groupData.groups;
    if (position >= groups.size())
        return out;
    const map::Group& group = groups[position];
    if (group.name.empty())
        out.emplace_back("It has no name (scripts find groups by name).");
    else if (group.name.size() > maxGroupNameBuffer)
        out.emplace_back("Its name is longer than the game's 75-byte buffer.");
    if (!group.nameHasNul)
        out.emplace_back("Its name was stored without its terminator (the game reads on into its buffer).");
    bool sameName = false, sameNumber = false;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (i == position)
            continue;
        sameName = sameName || (!group.name.empty() && groups[i].name == group.name);
        sameNumber = sameNumber || groups[i].id == group.id;
    }
    if (sameName)
        out.emplace_back("Another group has the same name (a script finds only one of them).");
    if (sameNumber)
        out.push_back("Another group has the same id " + signedText(group.id) +
                      " (scripts reach only the last of them).");
    checkMembers(doc, group, out);
    return out;
}

} // namespace qor::mapedit

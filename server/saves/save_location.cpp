#include "server/saves/save_location.h"

#include "server/maps/object_sections.h"
#include "server/saves/map_sections.h"
#include "server/world/handler_atom.h"
#include "server/world/monster_data.h"
#include "server/world/script_host.h"
#include "server/world/simulation.h"

#include "qor/map/object_data.h"
#include "qor/map/object_toc.h"
#include "qor/map/script_data.h"
#include "qor/map/script_object.h"

#include <algorithm>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

std::vector<ServerObject*> followersOf(World& world, const ServerObject& owner) {
    std::vector<ServerObject*> out;
    for (auto& [id, o] : world.objects)
        if (o.ownerId == owner.id && &o != &owner)
            out.push_back(&o);
    std::stable_sort(out.begin(), out.end(), [](const ServerObject* a, const ServerObject* b) {
        return a->ownerSeq != b->ownerSeq ? a->ownerSeq < b->ownerSeq : a->id < b->id;
    });
    return out;
}

ServerObject* placeSaveLocation(Simulation& sim, ServerObject* at) {
    World& w = *sim.world;
    ServerObject* player = w.localPlayer();
    if (!player)
        return nullptr;
    const float x = at ? at->exitPointX : player->x;
    const float y = at ? at->exitPointY : player->y;
    ServerObject* mark = w.spawnObject(sim.things, saveLocationType, sim.stepDivider.frame, x, y);
    if (!mark)
        return nullptr;
    const std::uint32_t markId = mark->id;
    mark->linkId = player->linkId;
    for (ServerObject* follower : followersOf(w, *player))
        if (follower->flags & ACTIVE)
            w.changeOwner(w.objectById(markId), *follower);
    return w.objectById(markId);
}

void removeSaveLocation(Simulation& sim) {
    World& w = *sim.world;
    ServerObject* player = w.localPlayer();
    if (!player)
        return;
    ServerObject* mark = nullptr;
    for (auto& [id, o] : w.objects)
        if (!o.destroyed() && atomName(o.typeAtom) == saveLocationType) {
            mark = &o;
            break;
        }
    if (!mark)
        return;
    for (ServerObject* follower : followersOf(w, *mark)) {
        w.changeOwner(player, *follower);
        if ((follower->classes & MONSTER) && follower->monsterData &&
            (follower->monsterData->status & monster_status::SUMMONED)) {
            follower->subclasses |= monster_subclass::MONITOR;
            w.acquireCreature(*player, *follower);
        }
    }
    mark->linkId = 0;
    w.deleteObject(*mark);
}

qor::map::MapFile buildSavedMap(Simulation& sim) {
    World& w = *sim.world;
    qor::map::MapFile saved = saveMapSections(w, sim.things, sim.map);
    // A map that came without a script but runs one loaded since keeps the
    // running code, so that the saved map runs it again.
    if (!sim.map.section("ScriptObject") && !sim.scriptBytes.empty())
        for (auto& section : saved.sections)
            if (section.name == "ScriptObject") {
                qor::map::ScriptObject script = qor::map::readScriptObject(section.data);
                script.bytes = sim.scriptBytes;
                section.data = qor::map::writeScriptObject(script);
                break;
            }
    // The script's variables and waiting timers go with the map; without a
    // script the empty record loads as a fresh start.
    const qor::map::ScriptData script =
        w.mapScript ? w.mapScript->saveState(sim.stepDivider.frame) : qor::map::ScriptData{};
    saved.sections.push_back({"ScriptData", qor::map::writeScriptData(script), 0});
    // Players and what they carry stay out of the saved map: the host player
    // comes back at the save location from his character file. The object
    // writer leaves out whatever stands in a holder, so each player is
    // parked in himself while it runs.
    std::vector<ServerObject*> players;
    for (auto& [id, o] : w.objects)
        if ((o.classes & PLAYER) && o.holderId == 0)
            players.push_back(&o);
    struct Parked {
        std::vector<ServerObject*>& list;
        ~Parked() {
            for (ServerObject* p : list)
                p->holderId = 0;
        }
    } parked{players};
    for (ServerObject* p : players)
        p->holderId = p->id;
    const ObjectSections objects = objectSections(w, sim.things, sim.options.modifiers, sim.stepDivider.frame);
    saved.sections.push_back({"ObjectTOC", qor::map::writeObjectToc(objects.toc), 0});
    saved.sections.push_back({"ObjectData", qor::map::writeObjectData(objects.data), 0});
    return saved;
}

} // namespace qor::server

// The record of a monster generator: its spawn settings, its script
// handlers and its prototype creatures nested as whole object records.
// The pairing of fields mirrors the generator reader of map_records.cpp.

#include "server/maps/object_sections.h"

#include "server/world/server_object.h"

namespace qor::server {

namespace x = qor::map::xfer;

x::MonsterGenerator ObjectSaver::generatorXferOf(const ServerObject& g, const x::MonsterGenerator* source) {
    x::MonsterGenerator r;
    if (const GeneratorData* d = g.generatorData.get()) {
        // The slots hold the handlers in the record's order.
        r.onHurt = handlerOf(d->handlers[0]);
        r.onDie = handlerOf(d->handlers[1]);
        r.onCollide = handlerOf(d->handlers[2]);
        r.onSpawn = handlerOf(d->handlers[3]);
        r.rates.assign(d->rateSlots.begin(), d->rateSlots.end());
        r.alive = d->aliveCount;
        r.most = d->mostAlive;
        r.lastSpawn = d->lastSpawnFrame;
        for (const auto& group : d->templates) {
            x::MonsterGenerator::Group& out = r.groups.emplace_back();
            for (const GeneratorTemplate& tpl : group) {
                if (!tpl.creature)
                    continue;
                std::vector<const ServerObject*> carried;
                for (const auto& c : tpl.carried)
                    if (c)
                        carried.push_back(c.get());
                std::vector<qor::map::ObjectRecord> entries;
                if (!appendRecords(*tpl.creature, entries, &carried) || entries.empty())
                    continue;
                x::MonsterGenerator::Template t;
                t.typeName = std::string(atomName(tpl.creature->typeAtom));
                t.record = std::move(entries.front());
                t.inventory.assign(std::make_move_iterator(entries.begin() + 1),
                                   std::make_move_iterator(entries.end()));
                out.push_back(std::move(t));
            }
        }
        r.limits.assign(d->limitSlots.begin(), d->limitSlots.end());
        r.mode = d->spawnMode;
        return r;
    }
    if (source) {
        r = *source;
        for (qor::map::ScriptHandler* h : {&r.onHurt, &r.onDie, &r.onCollide, &r.onSpawn})
            *h = handlerOf(*h);
        return r;
    }
    for (qor::map::ScriptHandler* h : {&r.onHurt, &r.onDie, &r.onCollide, &r.onSpawn})
        h->version = 1;
    r.rates = {0, 0, 0};
    r.limits = {0, 0, 0};
    r.mode = 2;
    return r;
}

} // namespace qor::server

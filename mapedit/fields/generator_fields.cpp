#include "mapedit/fields/generator_fields.h"

#include "mapedit/fields/object_fields.h"
#include "qor/map/xfer_monster_generator.h"

#include <string>

namespace qor::mapedit {

namespace {

using Gen = map::xfer::MonsterGenerator;

constexpr const char* slotLabels[] = {"variant 1", "variant 2", "variant 3"};
static_assert(std::size(slotLabels) == map::xfer::maxGeneratorSlots);

const char* const rateHelp =
    "How often it spawns (gamedata's SpawnRate values; a quest's hardcore stages shorten it). The game uses slot 1 "
    "outside quests; a quest picks one of the three at random each time the map loads.";
const char* const limitHelp =
    "The most alive at once for this slot (gamedata's GeneratorMaxActiveCreatures: High, Normal, Low, Singular); "
    "another value keeps \"Most alive\".";

std::vector<NamedValue> rateChoices() {
    return {{0, "High", ""}, {1, "Normal", ""}, {2, "Low", ""}, {3, "Very low", ""}, {4, "Very very low", ""}};
}

std::vector<NamedValue> limitChoices() {
    return {{0, "High", ""}, {1, "Normal", ""}, {2, "Low", ""}, {3, "Singular", ""}, {255, "Keep \"Most alive\"", ""}};
}

FieldDesc slotField(GeneratorSlotList list, std::size_t slot) {
    const bool rates = list == GeneratorSlotList::Rates;
    const std::string digit(1, static_cast<char>('0' + slot));
    FieldDesc d(std::string(rates ? "gen.rate" : "gen.limit") + digit, "Slots",
                std::string(rates ? "Spawn rate, " : "Limit, ") + slotLabels[slot], FieldKind::Enum,
                rates ? rateHelp : limitHelp, 0, 255);
    d.options = rates ? rateChoices() : limitChoices();
    d.get = generatorSlotGetter(list, slot);
    d.set = generatorSlotSetter(list, slot);
    return d;
}

} // namespace

void generatorFields(std::vector<FieldDesc>& fields, std::uint16_t version) {
    fields.push_back(handler<Gen>(
        "gen.onHurt", "Generator", "Damaged", "", [](auto& r) -> auto& { return r.onHurt; }));
    fields.push_back(handler<Gen>(
        "gen.onDie", "Generator", "Destroyed", "", [](auto& r) -> auto& { return r.onDie; }));
    fields.push_back(handler<Gen>(
        "gen.onCollide", "Generator", "Collided", "", [](auto& r) -> auto& { return r.onCollide; }));
    fields.push_back(handler<Gen>(
        "gen.onSpawn", "Generator", "Spawned a monster", "", [](auto& r) -> auto& { return r.onSpawn; }));

    if (version > 62)
        fields.push_back(flags(
            "gen.mode", "Generator", "Spawns when",
            "None ticked: it never spawns. The old editor's \"algorithm\" 0-3 (3 acts as 1).", &Gen::mode,
            {{2, "A player is near", "Any live player within 300 units (then the next bit is ignored)."},
             {4, "A player can see it",
              "A random player within a screen's distance with a clear line: the monster comes out toward them."}}));

    FieldDesc alive = num("gen.alive", "Generator", "Alive now",
                          "How many of its monsters are alive (the game keeps count).", &Gen::alive, 0, 255);
    alive.runtime = true;
    alive.readOnly = true;
    fields.push_back(std::move(alive));
    fields.push_back(num("gen.most", "Generator", "Most alive",
                         "The most of its monsters alive at once (the limit below sets it on load).", &Gen::most, 0,
                         255));
    FieldDesc last = num("gen.last", "Generator", "Last spawn frame", "The frame it last spawned (running state).",
                         &Gen::lastSpawn, 0, 4294967295.0);
    last.runtime = true;
    fields.push_back(std::move(last));

    for (std::size_t slot = 0; slot < map::xfer::maxGeneratorSlots; ++slot) {
        fields.push_back(slotField(GeneratorSlotList::Rates, slot));
        if (version > 61)
            fields.push_back(slotField(GeneratorSlotList::Limits, slot));
    }
}

} // namespace qor::mapedit

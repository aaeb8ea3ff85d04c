#include "mapedit/fields/object_fields.h"

#include "mapedit/document/thing_types.h"
#include "mapedit/fields/creature_fields.h"
#include "mapedit/fields/field_options.h"
#include "mapedit/fields/generator_fields.h"
#include "mapedit/fields/kind_fields.h"
#include "qor/map/xfer_monster_generator.h"
#include "qor/things/thing_db.h"

#include <exception>
#include <string>
#include <type_traits>

namespace qor::mapedit {

namespace {

using fieldclamp::clampInt;

constexpr double mapEdge = 5887;
constexpr std::uint32_t treasureClassBit = 0x8000000;

FieldDesc headerField(const char* key, const char* label, FieldKind kind, const char* help, double min, double max,
                      FieldDesc::Getter get, FieldDesc::Setter set) {
    FieldDesc d(key, "Header", label, kind, help, min, max);
    d.get = std::move(get);
    d.set = std::move(set);
    return d;
}

void leaveAlone(DocObject&, const FieldValue&) {}

// The header details' getters and setters act only while the details are there.
template <class G>
FieldDesc::Getter detailsGetter(G g) {
    return [g](const DocObject& o) -> FieldValue {
        if (!o.header.details)
            return {};
        return g(*o.header.details);
    };
}

template <class S>
FieldDesc::Setter detailsSetter(S s) {
    return [s](DocObject& o, const FieldValue& v) {
        if (o.header.details)
            s(*o.header.details, v);
    };
}

FieldValue intValue(std::int64_t i) {
    FieldValue v;
    v.i = i;
    return v;
}

FieldValue textValue(std::string s) {
    FieldValue v;
    v.s = std::move(s);
    return v;
}

// A position coordinate: clamped to the map; a NaN leaves it.
void storeCoordinate(float& member, double value) {
    float out = 0;
    if (fieldclamp::clampReal(value, 0, mapEdge, out))
        member = out;
}

std::string treasureText(const DocObject& object, const FieldContext& context) {
    if (context.things)
        if (const things::ThingType* type = context.things->find(object.typeName))
            if (const auto worth = type->field("WORTH"))
                return "None: a shop pays " + std::string(*worth) + " gold for it";
    return "None: worth nothing, a plain item to pick up";
}

std::uint32_t classBitsOf(const DocObject& object, const FieldContext& context) {
    if (!context.things)
        return 0;
    try {
        return requireType(*context.things, object.typeName).classBits;
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

void headerFields(const DocObject& object, std::vector<FieldDesc>& out) {
    FieldDesc type = headerField(
        "header.type", "Type", FieldKind::TypeName,
        "The thing.bin type. Changing it gives the object the new type's fresh data (what the game gives a new one: "
        "monster.bin's numbers, a plate's colours...), keeping its place, extent and header.",
        0, 0, [](const DocObject& o) { return textValue(o.typeName); }, leaveAlone);
    type.applyAs = 1;
    out.push_back(std::move(type));

    out.push_back(headerField(
        "header.position", "Position", FieldKind::Point, "Where it stands, in world units (23 a wall cell).", 0,
        mapEdge,
        [](const DocObject& o) {
            FieldValue v;
            v.f = o.header.x;
            v.g = o.header.y;
            return v;
        },
        [](DocObject& o, const FieldValue& v) {
            storeCoordinate(o.header.x, v.f);
            storeCoordinate(o.header.y, v.g);
        }));

    FieldDesc extent = headerField(
        "header.extent", "Extent", FieldKind::Int,
        "The map's number for it: links (teleporters, elevators, movers) and object groups name it. Changing it "
        "rewrites every link and group member that named it. Must be unique.",
        1, 2147483647, [](const DocObject& o) { return intValue(o.header.extent); }, leaveAlone);
    extent.applyAs = 2;
    out.push_back(std::move(extent));

    FieldDesc details = headerField(
        "header.details", "Header details", FieldKind::Bool,
        "Whether the record stores the header's details (the old editor's \"Extra Bytes\"): script name, team, "
        "flags, handler, inventory. Without them the object takes its type's flags.",
        0, 0, [](const DocObject& o) { return intValue(o.header.details ? 1 : 0); }, leaveAlone);
    details.applyAs = 3;
    out.push_back(std::move(details));

    FieldDesc scriptId = headerField(
        "header.scriptId", "Script id", FieldKind::Int,
        "The script's handle for it. 0: the game gives one when the map loads (every map the editor writes has 0 "
        "for new objects). The game rewrites it.",
        0, 4294967295.0, [](const DocObject& o) { return intValue(o.header.scriptId); }, leaveAlone);
    scriptId.runtime = true;
    scriptId.readOnly = true;
    out.push_back(std::move(scriptId));

    if (!object.header.details)
        return;
    const map::ObjectDetails& d = *object.header.details;

    out.push_back(headerField(
        "header.scriptName", "Script name", FieldKind::Text,
        "The name scripts find it by (Object(\"name\")); the game prefixes it with the map's name. At most 255 bytes.",
        0, 255, detailsGetter([](const map::ObjectDetails& x) { return textValue(x.scriptName); }),
        detailsSetter([](map::ObjectDetails& x, const FieldValue& v) { x.scriptName = fieldclamp::cut(v.s, 255); })));

    FieldDesc team =
        headerField("header.team", "Team", FieldKind::Enum,
                    "Its team: a team's players can't hurt or set off what's on their team; team-only items. 0 none.",
                    0, 255, detailsGetter([](const map::ObjectDetails& x) { return intValue(x.team); }),
                    detailsSetter([](map::ObjectDetails& x, const FieldValue& v) {
                        x.team = static_cast<std::uint8_t>(clampInt(v.i, 0, 255));
                    }));
    team.options = teamOptions();
    out.push_back(std::move(team));

    FieldDesc flags = headerField(
        "header.flags", "Create flags", FieldKind::Flags,
        "The object's flags. The game's save writes only the authoring bits (mask 0x11408162); on load the stored "
        "value is ORed in whole, so a runtime-only bit stored in a map is set too. Unknown bits are kept.",
        0, 4294967295.0, detailsGetter([](const map::ObjectDetails& x) { return intValue(x.flags); }),
        detailsSetter([](map::ObjectDetails& x, const FieldValue& v) { x.flags = static_cast<std::uint32_t>(v.i); }));
    flags.options = optionsFromTable(objectFlagTable());
    out.push_back(std::move(flags));

    FieldDesc status = headerField(
        "header.xStatus", "Status (xStatus)", FieldKind::Flags,
        "The object's status bits (the old editor's \"AnimFlags\"). The save writes bits 0x5E; the load ORs the "
        "stored value in.",
        0, 4294967295.0, detailsGetter([](const map::ObjectDetails& x) { return intValue(x.xStatus); }),
        detailsSetter([](map::ObjectDetails& x, const FieldValue& v) { x.xStatus = static_cast<std::uint32_t>(v.i); }));
    status.options = optionsFromTable(objectStatusTable());
    out.push_back(std::move(status));

    if (d.onPickup)
        out.push_back(headerField("header.onPickup", "Pickup handler", FieldKind::Handler,
                                  "A script function called when a player picks it up (header version 0x3F on).", 0,
                                  map::maxScriptHandlerName, detailsGetter([](const map::ObjectDetails& x) {
                                      return textValue(x.onPickup ? x.onPickup->name : std::string());
                                  }),
                                  detailsSetter([](map::ObjectDetails& x, const FieldValue& v) {
                                      if (x.onPickup)
                                          x.onPickup->name = fieldclamp::cut(v.s, map::maxScriptHandlerName);
                                  })));

    if (d.decay)
        out.push_back(headerField(
            "header.decay", "Decay frames", FieldKind::Int,
            "Frames left before a TRANSIENT object decays (header version 0x40); 0 or less: none. (The old editor's "
            "0xFFFFFFFB default is just -5.)",
            -2147483647, 2147483647, detailsGetter([](const map::ObjectDetails& x) {
                return intValue(x.decay ? static_cast<std::int32_t>(*x.decay) : 0);
            }),
            detailsSetter([](map::ObjectDetails& x, const FieldValue& v) {
                if (x.decay)
                    x.decay =
                        static_cast<std::uint32_t>(static_cast<std::int32_t>(clampInt(v.i, -2147483647, 2147483647)));
            })));
}

std::vector<FieldDesc> objectFields(const DocObject& object, const FieldContext& context) {
    std::vector<FieldDesc> out;
    headerFields(object, out);
    const std::uint32_t classBits = classBitsOf(object, context);
    const std::uint16_t version = object.recordVersion;
    std::visit(
        [&](const auto& rec) {
            using Rec = std::decay_t<decltype(rec)>;
            if constexpr (std::is_same_v<Rec, map::xfer::Trigger>) {
                triggerFields(out, version, object.typeName != "Trigger");
            } else if constexpr (std::is_same_v<Rec, map::xfer::Npc>) {
                creatureFields<map::xfer::Npc>(out, version, true);
                npcOnly(out);
            } else if constexpr (std::is_same_v<Rec, map::xfer::Monster>) {
                creatureFields<map::xfer::Monster>(out, version, false);
                monsterOnly(out, object, version);
            } else
                kindFields(out, version, rec);
        },
        object.xfer);

    if (std::holds_alternative<map::xfer::Gold>(object.xfer))
        return out;
    const std::string& name = object.typeName;
    if (name == "Diamond" || name == "Emerald" || name == "Ruby" || (classBits & treasureClassBit) != 0) {
        FieldDesc note("treasure.gold", "Gold", "Gold", FieldKind::Text,
                       "This item holds no gold. Gold (the bag), QuestGoldPile and QuestGoldChest hold an amount: "
                       "place one of those and set its Amount.");
        note.readOnly = true;
        note.get = [text = treasureText(object, context)](const DocObject&) { return textValue(text); };
        note.set = leaveAlone;
        out.push_back(std::move(note));
    }
    return out;
}

FieldDesc::Getter generatorSlotGetter(GeneratorSlotList list, std::size_t slot) {
    return [list, slot](const DocObject& o) -> FieldValue {
        const auto* gen = std::get_if<map::xfer::MonsterGenerator>(&o.xfer);
        if (!gen)
            return {};
        const auto& bytes = list == GeneratorSlotList::Rates ? gen->rates : gen->limits;
        if (slot < bytes.size())
            return intValue(bytes[slot]);
        return intValue(list == GeneratorSlotList::Rates ? 0 : 255);
    };
}

FieldDesc::Setter generatorSlotSetter(GeneratorSlotList list, std::size_t slot) {
    return [list, slot](DocObject& o, const FieldValue& v) {
        auto* gen = std::get_if<map::xfer::MonsterGenerator>(&o.xfer);
        // The writer refuses more slots than the game's buffers hold.
        if (!gen || slot >= map::xfer::maxGeneratorSlots)
            return;
        auto& bytes = list == GeneratorSlotList::Rates ? gen->rates : gen->limits;
        if (bytes.size() <= slot)
            bytes.resize(slot + 1, list == GeneratorSlotList::Rates ? std::uint8_t{0} : std::uint8_t{255});
        bytes[slot] = static_cast<std::uint8_t>(clampInt(v.i, 0, 255));
    };
}

void kindFields(FieldList&, std::uint16_t, const map::xfer::Default&) {}
void kindFields(FieldList&, std::uint16_t, const map::xfer::RawBytes&) {}
void kindFields(FieldList& out, std::uint16_t version, const map::xfer::MonsterGenerator&) {
    generatorFields(out, version);
}

} // namespace qor::mapedit

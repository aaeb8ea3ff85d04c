// Monsters and NPCs: the shared creature fields from one template, then the
// fields only one of the two records has.

#include "mapedit/fields/creature_fields.h"

#include "mapedit/fields/field_options.h"

#include <array>
#include <string>
#include <type_traits>

namespace qor::mapedit {

namespace xf = map::xfer;

namespace {

// The record writers hold each creature text behind a one-byte length.
constexpr std::size_t maxCreatureText = 255;

constexpr std::array<std::array<std::int32_t, 2>, 8> facingSteps = {
    {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}}};

const std::vector<OptionRow>& creatureStatusTable() {
    static const std::vector<OptionRow> table = {
        {0x1, "DESTROY_WHEN_DEAD", "Its body vanishes."},
        {0x2, "CHECK", ""},
        {0x4, "CAN_BLOCK", ""},
        {0x8, "CAN_DODGE", ""},
        {0x10, "(bit 4)", "Not used."},
        {0x20, "CAN_CAST_SPELLS", ""},
        {0x40, "HOLD_YOUR_GROUND", ""},
        {0x80, "SUMMONED", ""},
        {0x100, "ALERT", ""},
        {0x200, "INJURED", "Hurt this frame (runtime)."},
        {0x400, "CAN_SEE_FRIENDS", ""},
        {0x800, "CAN_HEAL_SELF", ""},
        {0x1000, "CAN_HEAL_OTHERS", ""},
        {0x2000, "CAN_RUN", ""},
        {0x4000, "RUNNING", ""},
        {0x8000, "ALWAYS_RUN", ""},
        {0x10000, "NEVER_RUN", ""},
        {0x20000, "BOT", ""},
        {0x40000, "MORPHED", "A mimic as a chest."},
        {0x80000, "ON_FIRE", ""},
        {0x100000, "STAY_DEAD", ""},
        {0x200000, "FRUSTRATED", ""},
    };
    return table;
}

constexpr std::array<const char*, 6> colourParts = {"Hair", "Hair 2", "Sideburns", "Beard", "Skin", "Skin 2"};

FieldDesc flagged(FieldDesc d, bool runtime, bool readOnly = false) {
    d.runtime = runtime;
    d.readOnly = readOnly;
    return d;
}

FieldValue intOf(std::int64_t i) {
    FieldValue v;
    v.i = i;
    return v;
}

FieldValue textOf(std::string s) {
    FieldValue v;
    v.s = std::move(s);
    return v;
}

template <class C>
struct CreatureKind;
template <>
struct CreatureKind<xf::Npc> {
    static constexpr const char* prefix = "npc.";
    static constexpr const char* group = "NPC";
    static constexpr std::uint16_t poisonAbove = 61;
};
template <>
struct CreatureKind<xf::Monster> {
    static constexpr const char* prefix = "monster.";
    static constexpr const char* group = "Monster";
    static constexpr std::uint16_t poisonAbove = 63;
};

} // namespace

template <class C>
void creatureFields(FieldList& out, std::uint16_t version, bool) {
    using K = CreatureKind<C>;
    const auto key = [](const char* suffix) { return std::string(K::prefix) + suffix; };

    out.push_back(on<C>(
        FieldDesc(key("direction"), K::group, "Facing", FieldKind::Direction,
                  "Which way it faces at the start: one of the 8 grid steps.", 0, 7),
        [](const C& r) {
            for (std::size_t s = 0; s < facingSteps.size(); ++s)
                if (facingSteps[s] == r.direction)
                    return intOf(static_cast<std::int64_t>(s));
            return intOf(0);
        },
        [](C& r, const FieldValue& v) { r.direction = facingSteps[static_cast<std::size_t>(v.i & 7)]; }));
    out.push_back(str(key("action"), K::group, "Starts by", FieldKind::Action,
                      "The action it starts with (MonsterInit pushes it: guard, escort, roam...).", &C::action,
                      maxCreatureText));

    constexpr const char* behaviour = "Behaviour";
    out.push_back(flags(key("status"), behaviour, "Status", "Its status flags (monster.bin's STATUS at the start).",
                        &C::status, optionsFromTable(creatureStatusTable())));
    out.push_back(flt(key("sight"), behaviour, "Sight range", "How far it sees (world units).", &C::sight, 0, 2000));
    out.push_back(flt(key("aggression"), behaviour, "Aggression",
                      "How readily it attacks: 0 friendly ... 0.83 hostile (the AI's own numbers go higher).",
                      &C::aggression, 0, 2));
    out.push_back(flt(key("retreat"), behaviour, "Retreats at", "The health fraction (0-1) at which it retreats.",
                      &C::retreat, 0, 1));
    out.push_back(flt(key("resume"), behaviour, "Fights again at",
                      "The health fraction (0-1) at which it stops retreating.", &C::resume, 0, 1));
    out.push_back(str(key("escort"), behaviour, "Escorts", FieldKind::Text,
                      "The script name of whom it escorts (with the escort action).", &C::escort, maxCreatureText));
    out.push_back(flt(key("escortDistance"), behaviour, "Escort distance", "How close it keeps to whom it escorts.",
                      &C::escortDistance, 0, 2000));
    std::vector<NamedValue> roam;
    for (int k = 0; k < 7; ++k)
        roam.push_back({std::int64_t{1} << k, "Route class " + std::to_string(k + 1), ""});
    roam.push_back({128, "Default routes (0x80)", "The links stock maps give every waypoint."});
    out.push_back(flags(key("roam"), behaviour, "Roams by",
                        "Which waypoint links it roams along: the link flags it matches (SetRoamFlag).", &C::roam,
                        std::move(roam)));

    using H = map::ScriptHandler xf::CreatureHandlers::*;
    static constexpr std::array<std::pair<const char*, const char*>, 10> handlerNames = {{
        {"onSighted", "Enemy sighted"},
        {"onDeath", "Death"},
        {"onLooking", "Looking for enemy"},
        {"onFocus", "Change of focus"},
        {"onHit", "Is hit"},
        {"onRetreat", "Retreat"},
        {"onCollision", "Collision"},
        {"onHear", "Hears enemy"},
        {"onWaypoint", "End of waypoint"},
        {"onLost", "Lost enemy"},
    }};
    static constexpr std::array<H, 10> handlerMembers = {
        &xf::CreatureHandlers::onSighted,   &xf::CreatureHandlers::onDeath, &xf::CreatureHandlers::onLooking,
        &xf::CreatureHandlers::onFocus,     &xf::CreatureHandlers::onHit,   &xf::CreatureHandlers::onRetreat,
        &xf::CreatureHandlers::onCollision, &xf::CreatureHandlers::onHear,  &xf::CreatureHandlers::onWaypoint,
        &xf::CreatureHandlers::onLost};
    constexpr const char* handlers = "Script handlers";
    for (std::size_t k = 0; k < handlerMembers.size(); ++k) {
        const H member = handlerMembers[k];
        out.push_back(handler<C>(
            key(handlerNames[k].first), handlers, handlerNames[k].second,
            "", [member](auto& r) -> auto& { return r.handlers.*member; }));
    }
    out.push_back(on<C>(
        FieldDesc(key("lookDelay"), handlers, "Look delay", FieldKind::Int,
                  "Frames between its looks for an enemy (stored with the handlers).", 0, 65535),
        [](const C& r) { return intOf(r.handlers.lookDelay); },
        [](C& r, const FieldValue& v) {
            r.handlers.lookDelay = static_cast<std::uint16_t>(fieldclamp::clampInt(v.i, 0, 65535));
        }));

    static constexpr std::array<const char*, 5> spellGroups = {"Counter", "On self", "Attack", "Hold ground", "Escape"};
    for (std::size_t g = 0; g < spellGroups.size(); ++g)
        for (std::size_t most = 0; most < 2; ++most) {
            const std::size_t element = 2 * g + most;
            out.push_back(on<C>(
                FieldDesc(
                    key("delay") + std::to_string(element), "Spell delays",
                    std::string(spellGroups[g]) + (most ? " (most)" : " (least)"), FieldKind::Int,
                    std::string("Frames between casts of its ") + spellGroups[g] + " spells: the least and the most.",
                    0, 65535),
                [element](const C& r) { return intOf(r.delay[element]); },
                [element](C& r, const FieldValue& v) {
                    r.delay[element] = static_cast<std::uint16_t>(fieldclamp::clampInt(v.i, 0, 65535));
                }));
        }

    constexpr const char* spells = "Spells";
    out.push_back(
        num(key("spellPower"), spells, "Spell power", "The level its spells are cast at (1-5).", &C::spellPower, 1, 5));
    out.push_back(flt(key("aim"), spells, "Aim", "Missile and spell aim accuracy, 0-1.", &C::aim, 0, 1));
    for (std::size_t k = 0; k < 3; ++k)
        out.push_back(on<C>(
            FieldDesc(key("bomb") + std::to_string(k), spells, "Bomber spell " + std::to_string(k + 1),
                      FieldKind::Spell, "A bomber's spells (it carries a glyph of them).", 0, maxCreatureText),
            [k](const C& r) { return textOf(r.bomb[k]); },
            [k](C& r, const FieldValue& v) { r.bomb[k] = fieldclamp::cut(v.s, maxCreatureText); }));

    constexpr const char* combat = "Combat";
    out.push_back(flt(key("startHealth"), combat, "Starting health",
                      "Its health at the start as a fraction of its most.", &C::startHealth, 0, 1));
    out.push_back(on<C>(
        FieldDesc(key("immortal"), combat, "Immortal", FieldKind::Bool,
                  "The map's health kept: the host gives it no health at all, so it can't be killed "
                  "(the story's maidens and captains)."),
        [](const C& r) { return intOf(r.immortal != 0 ? 1 : 0); },
        [](C& r, const FieldValue& v) { r.immortal = v.i != 0 ? 1 : 0; }));
    if (version > K::poisonAbove)
        out.push_back(
            num(key("poison"), combat, "Poisoned", "Its poison level at the start (0 none).", &C::poison, 0, 255));

    constexpr const char* advanced = "Advanced";
    out.push_back(flagged(num(key("polygon"), advanced, "Polygon",
                              "The polygon it was in when saved (0xDEADFACE: unknown). The game rewrites it.",
                              &C::polygon, 0, 4294967295.0),
                          true, true));
    out.push_back(flagged(flags(key("subclass"), advanced, "Subclass bits added",
                                "SUBCLASS bits (0x180) added to its type's.", &C::subclass, {}),
                          true));
    out.push_back(flagged(num(key("unknown1"), advanced, "Word after the handlers", "Read and dropped by the game.",
                              &C::unknown1, 0, 4294967295.0),
                          true));
}

template void creatureFields<xf::Npc>(FieldList&, std::uint16_t, bool);
template void creatureFields<xf::Monster>(FieldList&, std::uint16_t, bool);

void npcOnly(FieldList& out) {
    for (std::size_t k = 0; k < colourParts.size(); ++k)
        out.push_back(on<xf::Npc>(
            FieldDesc("npc.color" + std::to_string(k), "Look", std::string(colourParts[k]) + " colour",
                      FieldKind::Colour, "Its colour (setNPCColor)."),
            [k](const xf::Npc& r) {
                FieldValue v;
                v.rgb = {r.color[k].red, r.color[k].green, r.color[k].blue};
                return v;
            },
            [k](xf::Npc& r, const FieldValue& v) {
                r.color[k] = {v.rgb[0], v.rgb[1], v.rgb[2]};
            }));
    out.push_back(str("npc.voice", "Look", "Voice", FieldKind::SoundSet, "Its sound set (soundset.bin).",
                      &xf::Npc::voice, maxCreatureText));
    out.push_back(num("npc.healthMax", "Combat", "Most health", "Its most health.", &xf::Npc::healthMax, 0, 65535));
    out.push_back(num("npc.health", "Combat", "Health", "Its health now.", &xf::Npc::health, 0, 65535));
    out.push_back(num("npc.strength", "Combat", "Strength",
                      "Its strength (as a player's: damage and what it can carry).", &xf::Npc::strength, 0, 255));
    out.push_back(
        flt("npc.speed", "Combat", "Speed", "Its speed stat: base speed = this / 2 + 1.7.", &xf::Npc::speed, 0, 10));
    out.push_back(
        flt("npc.experience", "Combat", "Experience", "What killing it is worth.", &xf::Npc::experience, 0, 10000000));
}

namespace {

// A voice the record may lack: read empty and written only while present.
FieldDesc voiceField(const char* key, const char* help, std::optional<std::string> xf::Monster::*member) {
    return on<xf::Monster>(
        FieldDesc(key, "Look", "Voice", FieldKind::SoundSet, help),
        [member](const xf::Monster& r) { return textOf((r.*member).value_or(std::string())); },
        [member](xf::Monster& r, const FieldValue& v) {
            if (r.*member)
                *(r.*member) = fieldclamp::cut(v.s, maxCreatureText);
        });
}

FieldDesc shopTerm(const char* key, const char* label, const char* help, float xf::Shop::*member) {
    return on<xf::Monster>(
        FieldDesc(key, "Shop", label, FieldKind::Real, help, 0, 10),
        [member](const xf::Monster& r) {
            FieldValue v;
            v.f = r.shop ? (*r.shop).*member : 0.0f;
            return v;
        },
        [member](xf::Monster& r, const FieldValue& v) {
            float out = 0;
            if (r.shop && fieldclamp::clampReal(v.f, 0, 10, out))
                (*r.shop).*member = out;
        });
}

} // namespace

void monsterOnly(FieldList& out, const DocObject& object, std::uint16_t version) {
    const auto* rec = std::get_if<xf::Monster>(&object.xfer);
    if (!rec)
        return;
    out.push_back(num("monster.health", "Combat", "Health", "Its health (monster.bin's for a new one).",
                      &xf::Monster::health, 0, 65535));
    static constexpr std::array<const char*, 4> switches = {"Resume level from its type", "Retreat level from its type",
                                                            "Status from its type", "Spells from its type"};
    for (std::size_t k = 0; k < switches.size(); ++k)
        out.push_back(on<xf::Monster>(
            FieldDesc("monster.fromType" + std::to_string(k), "Defaults", switches[k], FieldKind::Bool,
                      "Ticked: the game takes this from monster.bin when it spawns, not from the map."),
            [k](const xf::Monster& r) { return intOf(r.fromType[k] != 0 ? 1 : 0); },
            [k](xf::Monster& r, const FieldValue& v) { r.fromType[k] = v.i != 0 ? 1 : 0; }));
    if (rec->color)
        for (std::size_t k = 0; k < colourParts.size(); ++k)
            out.push_back(on<xf::Monster>(
                FieldDesc("monster.color" + std::to_string(k), "Look", std::string(colourParts[k]) + " colour",
                          FieldKind::Colour, "A maiden's colour."),
                [k](const xf::Monster& r) {
                    FieldValue v;
                    if (r.color)
                        v.rgb = {(*r.color)[k].red, (*r.color)[k].green, (*r.color)[k].blue};
                    return v;
                },
                [k](xf::Monster& r, const FieldValue& v) {
                    if (r.color)
                        (*r.color)[k] = {v.rgb[0], v.rgb[1], v.rgb[2]};
                }));
    if (rec->voice)
        out.push_back(voiceField("monster.voice", "Its sound set (soundset.bin).", &xf::Monster::voice));
    if (rec->voice2 && version > 62)
        out.push_back(voiceField("monster.voice2", "A wounded NPC's sound set (soundset.bin).", &xf::Monster::voice2));
    if (rec->shop) {
        out.push_back(shopTerm("monster.shopBuy", "Buys at", "What it pays, as a fraction of an item's worth.",
                               &xf::Shop::shopBuy));
        if (version > 60)
            out.push_back(shopTerm("monster.shopSell", "Sells at", "What it asks, as a multiple of an item's worth.",
                                   &xf::Shop::shopSell));
        out.push_back(on<xf::Monster>(
            FieldDesc("monster.shopGreeting", "Shop", "Greeting", FieldKind::StringKey,
                      "Its greeting: a string table key.", 0, 255),
            [](const xf::Monster& r) { return textOf(r.shop ? r.shop->shopGreeting : std::string()); },
            [](xf::Monster& r, const FieldValue& v) {
                if (r.shop)
                    r.shop->shopGreeting = fieldclamp::cut(v.s, 255);
            }));
    }
}

} // namespace qor::mapedit

// The object writers of the map writer: each kind of object a generator
// places, as the stock record of its type's kind.
#include "modes/mapgen/map_writer.h"

#include "qor/core/format_error.h"
#include "qor/map/xfer_registry.h"
#include "qor/things/thing_db.h"

#include <fmt/format.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>

namespace qor::mapgen {

namespace {

constexpr std::uint32_t kShopkeeper = 0x8;
constexpr std::uint32_t kFemaleNpc = 0x20;
constexpr std::uint32_t kWoundedNpc = 0x80000;
// FLAGS bits a placed object keeps from its type, and ENABLED.
constexpr std::uint32_t kKeptFlags = 0x11408162;
constexpr std::uint32_t kEnabled = 0x01000000;

std::string_view xferOf(const things::ThingType& type) {
    const auto xfer = type.field("XFER");
    return xfer ? *xfer : std::string_view();
}

map::ObjectXfer plainRecord(std::uint32_t extent, float x, float y) {
    map::ObjectXfer r;
    r.version = 60;
    r.header.version = 61;
    r.header.extent = extent;
    r.header.x = x;
    r.header.y = y;
    return r;
}

template <class Kind>
void putKind(map::ObjectXfer& r, const Kind& kind, map::XferTypeBits bits) {
    r.data = map::writeXfer(map::XferRecord(kind), r.version, bits, r.headerSize());
}

template <std::size_t... I>
map::XferRecord defaultRecord(std::size_t kind, std::index_sequence<I...>) {
    static const map::XferRecord table[] = {map::XferRecord(std::in_place_index<I>)...};
    return table[kind];
}

// The default record of a kind the writers give no fields of; none for a
// kind the table doesn't know (the record check names it).
std::optional<map::XferRecord> defaultOfKind(std::string_view kind) {
    for (std::size_t i = 0; i < map::xferReaders.size(); ++i)
        if (map::xferReaders[i].kind == kind)
            return defaultRecord(i, std::make_index_sequence<map::xferKindCount>());
    return std::nullopt;
}

map::xfer::Monster monsterRecord(const things::ThingType& type, map::XferTypeBits bits, const std::string& onDeath) {
    map::xfer::Monster m;
    const bool shopkeeper = (bits.subclassBits & kShopkeeper) != 0;
    m.direction = {-1, 0};
    m.action = shopkeeper ? "ACTION_GUARD" : "ACTION_IDLE";
    m.status = 0;
    m.sight = shopkeeper ? 0.0f : 150.0f;
    m.aggression = 0.5f;
    m.retreat = 0;
    m.resume = 1.0f;
    m.escortDistance = 30.0f;
    m.roam = 255;
    m.handlers.onDeath.name = onDeath;
    m.handlers.lookDelay = 0;
    m.delay = {0, 15, 90, 300, 90, 180, 0, 90, 0, 180};
    m.spellPower = 1;
    m.aim = 0.5f;
    m.bomb = {"SPELL_INVALID", "SPELL_INVALID", "SPELL_INVALID"};
    m.startHealth = 1.0f;
    m.polygon = 0xDEADFACE;
    m.subclass = bits.subclassBits & 0x180;
    m.fromType = {1, 1, 1, 1};
    if (const auto health = type.lastField("HEALTH")) {
        const std::string text(*health);
        m.health = static_cast<std::uint16_t>(std::strtol(text.c_str(), nullptr, 10));
    }
    if (shopkeeper) {
        map::xfer::Shop shop;
        shop.shopBuy = 1.0f;
        shop.shopSell = 0.33333f;
        m.shop = std::move(shop);
    }
    // The parts these subclasses' records must carry, left empty.
    if (bits.subclassBits & kFemaleNpc) {
        m.color = map::xfer::CreatureColours{};
        m.voice = std::string();
    }
    if (bits.subclassBits & kWoundedNpc)
        m.voice2 = std::string();
    return m;
}

} // namespace

std::uint32_t hexKinds(const std::string& text) {
    try {
        return static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
    } catch (const std::logic_error&) {
        // No digits, or more than an unsigned long holds: a script's text,
        // refused as the map's other bad input is.
        throw FormatError(fmt::format("mapgen: kinds \"{}\" is no hexadecimal number", text));
    }
}

void MapWriter::object(const std::string& typeName, std::optional<std::uint32_t> kinds, const std::string& onDeath,
                       float x, float y) {
    const things::ThingType& type = requireType(typeName);
    const std::string_view xfer = xferOf(type);
    requireKindSpec(typeName, xfer);
    checkWorldPoint(typeName, x, y);
    const map::XferTypeBits bits = typeBits(typeName);
    map::ObjectXfer r = plainRecord(nextExtent++, x, y);
    if (xfer == "RewardMarkerXfer") {
        r.version = 63;
        map::xfer::RewardMarker marker;
        marker.kinds = kinds.value_or(127);
        marker.flags = kinds ? 1 : 0;
        putKind(r, marker, bits);
    } else if (xfer == "ReadableXfer") {
        putKind(r, map::xfer::Readable{}, bits);
    } else if (xfer == "MonsterXfer") {
        r.version = 64;
        putKind(r, monsterRecord(type, bits, onDeath), bits);
    } else if (!xfer.empty()) {
        if (const auto record = defaultOfKind(xfer))
            r.data = map::writeXfer(*record, r.version, bits, r.headerSize());
    }
    addRecord(typeName, r);
}

void MapWriter::bare(const std::string& type, float x, float y) {
    checkWorldPoint(type, x, y);
    addRecord(type, plainRecord(nextExtent++, x, y));
}

void MapWriter::sign(const std::string& type, float x, float y) {
    checkWorldPoint(type, x, y);
    map::ObjectXfer r = plainRecord(nextExtent++, x, y);
    putKind(r, map::xfer::Readable{}, typeBits(type));
    addRecord(type, r);
}

void MapWriter::exit(const std::string& type, float x, float y) {
    checkWorldPoint(type, x, y);
    const float backX = x + 190.0f;
    const float backY = y + 190.0f;
    checkWorldPoint(type + "'s way out", backX, backY);
    map::ObjectXfer r = plainRecord(nextExtent++, x, y);
    map::xfer::Exit e;
    e.pointX = backX;
    e.pointY = backY;
    putKind(r, e, typeBits(type));
    addRecord(type, r);
}

std::uint32_t MapWriter::thing(const std::string& typeText, const ThingSpec& spec, float x, float y) {
    const std::uint32_t e = nextExtent;
    if (!spec.hasPart() && spec.name.empty() && spec.enabled && spec.status == 0) {
        const std::size_t at = typeText.find('@');
        std::optional<std::uint32_t> kinds;
        if (at != std::string::npos)
            kinds = hexKinds(typeText.substr(at + 1));
        object(typeText.substr(0, at), kinds, spec.onDeath, x, y);
        return e;
    }
    const things::ThingType& type = requireType(typeText);
    const std::string_view xfer = xferOf(type);
    const bool other = spec.trigger || spec.glyph || spec.hole || spec.door || spec.mover;
    if ((spec.transporter || spec.light) && (other || (spec.transporter && spec.light)))
        throw FormatError(fmt::format(
            "mapgen: {}: a thing takes one of trigger, glyph, hole, door, mover, transporter, light", typeText));
    if (spec.transporter && xfer != "TransporterXfer")
        throw FormatError(fmt::format("mapgen: {} isn't a TransporterXfer thing", typeText));
    if (spec.light && xfer != "InvisibleLightXfer")
        throw FormatError(fmt::format("mapgen: {} isn't a InvisibleLightXfer thing", typeText));
    if (!spec.hasPart())
        requireKindSpec(typeText, xfer);
    checkWorldPoint(typeText, x, y);
    if (spec.glyph)
        checkWorldPoint(typeText + "'s target", spec.glyph->targetX, spec.glyph->targetY);
    if (spec.hole)
        checkWorldPoint(typeText + "'s fall", static_cast<float>(spec.hole->fallX),
                        static_cast<float>(spec.hole->fallY));
    const map::XferTypeBits bits = typeBits(typeText);
    nextExtent++;
    map::ObjectXfer r = plainRecord(e, x, y);
    if (spec.trigger)
        r.version = 61;
    if (spec.transporter || spec.light)
        r.header.version = 64;
    if (!spec.name.empty() || !spec.enabled || spec.status != 0) {
        map::ObjectDetails d;
        d.flags = (type.flagBits() & kKeptFlags & ~kEnabled) | (spec.enabled ? kEnabled : 0);
        d.scriptName = spec.name;
        d.xStatus = spec.status;
        r.header.detailsFlag = 1;
        if (r.header.version == 64) {
            r.header.detailsFlag = 255;
            d.onPickup = map::ScriptHandler{};
            d.decay = 0;
        }
        r.header.details = std::move(d);
    }
    if (spec.trigger)
        putKind(r, *spec.trigger, bits);
    else if (spec.glyph)
        putKind(r, *spec.glyph, bits);
    else if (spec.hole)
        putKind(r, *spec.hole, bits);
    else if (spec.door)
        putKind(r, *spec.door, bits);
    else if (spec.mover)
        putKind(r, *spec.mover, bits);
    else if (spec.transporter)
        putKind(r, *spec.transporter, bits);
    else if (spec.light)
        putKind(r, *spec.light, bits);
    addRecord(typeText, r);
    // Recorded once the object is filed: a refused record names no partner.
    if (spec.transporter)
        teleporters_[e] = spec.transporter->target;
    return e;
}

} // namespace qor::mapgen

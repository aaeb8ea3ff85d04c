#include "qor/map/xfer_creatures.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/format_error.h"
#include "qor/map/xfer_enchantments.h"

namespace qor::map::xfer {

namespace {

constexpr std::string_view shieldBuff = "ENCHANT_SHIELD";

bool hasShieldHealth(const std::string& name, std::uint16_t buffsVersion) {
    return buffsVersion > 1 && name == shieldBuff;
}

std::array<std::int32_t, 2> readDirection(ByteReader& r) {
    std::array<std::int32_t, 2> d;
    d[0] = static_cast<std::int32_t>(r.u32());
    d[1] = static_cast<std::int32_t>(r.u32());
    return d;
}

// Both steps in one put.
void putDirection(ByteWriter& w, const std::array<std::int32_t, 2>& d) {
    const std::uint32_t v[2] = {static_cast<std::uint32_t>(d[0]), static_cast<std::uint32_t>(d[1])};
    w.putU32s(v, 2);
}

CreatureColours readColours(ByteReader& r) {
    CreatureColours c;
    for (Colour& one : c)
        readColour(r, one);
    return c;
}

// One three-byte put a colour.
void putColours(ByteWriter& w, const CreatureColours& colours) {
    for (const Colour& c : colours) {
        const std::uint8_t rgb[3] = {c.red, c.green, c.blue};
        w.putBytes(rgb, 3);
    }
}

std::array<std::uint16_t, 10> readDelays(ByteReader& r) {
    std::array<std::uint16_t, 10> d;
    for (auto& v : d)
        v = r.u16();
    return d;
}

void putDelays(ByteWriter& w, const std::array<std::uint16_t, 10>& delays) {
    for (std::uint16_t v : delays)
        w.putU16(v);
}

std::array<std::string, 3> readBomb(ByteReader& r) {
    std::array<std::string, 3> b;
    for (auto& s : b)
        s = readString8(r);
    return b;
}

void putBomb(ByteWriter& w, const std::array<std::string, 3>& bomb) {
    for (const auto& s : bomb)
        w.putString8(s);
}

// A string that is put whole only when it has bytes; empty, it is one put
// of the single length byte 0.
void putOptionalString(ByteWriter& w, const std::string& s) {
    if (s.empty())
        w.putU8(0);
    else
        w.putString8(s);
}

Shop readShop(ByteReader& r, std::uint16_t version) {
    Shop s;
    s.shopBuy = r.f32();
    if (version > 60)
        s.shopSell = r.f32();
    s.shopGreeting = readString8(r);
    std::uint8_t count = r.u8();
    for (unsigned i = 0; i < count; ++i) {
        Shop::Item item;
        item.count = r.u8();
        item.type = readString8(r);
        item.param = readString8(r);
        item.modifiers = readModifierNames(r);
        s.items.push_back(std::move(item));
    }
    return s;
}

void putShop(ByteWriter& w, const Shop& s, std::uint16_t version) {
    std::uint8_t count = checkCount8(s.items.size(), "shop items");
    w.putF32(s.shopBuy);
    if (version > 60)
        w.putF32(s.shopSell);
    w.putString8(s.shopGreeting);
    w.putU8(count);
    for (const auto& item : s.items) {
        w.putU8(item.count);
        w.putString8(item.type);
        putOptionalString(w, item.param);
        putModifierNames(w, item.modifiers);
    }
}

void checkSpells(const std::vector<MonsterSpell>& spells) {
    if (spells.size() > maxMonsterSpells)
        throw FormatError("more monster spells than exist (" + std::to_string(spells.size()) + ")");
}

void checkBuffs(const Buffs& buffs) {
    if (buffs.version < 1 || buffs.version > 2)
        throw FormatError("unsupported buff version " + std::to_string(buffs.version));
    checkCount8(buffs.entries.size(), "buffs");
    for (const Buff& b : buffs.entries)
        if (server::enchantmentIndex(b.name) == server::noEnchantment)
            throw FormatError("unknown enchantment " + b.name);
}

// What both creature writers refuse before writing a byte.
void checkCreatureParts(const std::vector<MonsterSpell>& spells, const Buffs* buffs, const ActionData& ai) {
    checkSpells(spells);
    if (buffs)
        checkBuffs(*buffs);
    checkActionDataReadable(ai);
}

} // namespace

CreatureHandlers readCreatureHandlers(ByteReader& r, std::uint16_t version, std::uint16_t lastWithoutLost) {
    CreatureHandlers h;
    h.onSighted = readScriptHandler(r);
    h.onDeath = readScriptHandler(r);
    h.lookDelay = r.u16();
    h.onLooking = readScriptHandler(r);
    h.onFocus = readScriptHandler(r);
    h.onHit = readScriptHandler(r);
    h.onRetreat = readScriptHandler(r);
    h.onCollision = readScriptHandler(r);
    h.onHear = readScriptHandler(r);
    h.onWaypoint = readScriptHandler(r);
    if (version > lastWithoutLost)
        h.onLost = readScriptHandler(r);
    return h;
}

void putCreatureHandlers(ByteWriter& w, const CreatureHandlers& h, std::uint16_t version,
                         std::uint16_t lastWithoutLost) {
    putScriptHandler(w, h.onSighted);
    putScriptHandler(w, h.onDeath);
    w.putU16(h.lookDelay);
    putScriptHandler(w, h.onLooking);
    putScriptHandler(w, h.onFocus);
    putScriptHandler(w, h.onHit);
    putScriptHandler(w, h.onRetreat);
    putScriptHandler(w, h.onCollision);
    putScriptHandler(w, h.onHear);
    putScriptHandler(w, h.onWaypoint);
    if (version > lastWithoutLost)
        putScriptHandler(w, h.onLost);
}

std::vector<MonsterSpell> readMonsterSpells(ByteReader& r) {
    std::uint32_t count = r.u32();
    if (count > maxMonsterSpells)
        r.fail("more monster spells than exist");
    std::vector<MonsterSpell> spells;
    for (std::uint32_t i = 0; i < count; ++i) {
        MonsterSpell s;
        s.name = readString8(r);
        s.flags = r.u32();
        spells.push_back(std::move(s));
    }
    return spells;
}

void putMonsterSpells(ByteWriter& w, const std::vector<MonsterSpell>& spells) {
    checkSpells(spells);
    w.putU32(checkCount32(spells.size(), "monster spells"));
    for (const auto& s : spells) {
        w.putString8(s.name);
        w.putU32(s.flags);
    }
}

Buffs readBuffs(ByteReader& r) {
    Buffs b;
    b.version = r.u16();
    if (b.version < 1 || b.version > 2)
        r.fail("unsupported buff version");
    std::uint8_t count = r.u8();
    for (unsigned i = 0; i < count; ++i) {
        Buff buff;
        buff.name = readString8(r);
        if (server::enchantmentIndex(buff.name) == server::noEnchantment)
            r.fail("unknown enchantment " + buff.name);
        buff.level = r.u8();
        buff.frames = r.u32();
        if (hasShieldHealth(buff.name, b.version))
            buff.shieldHealth = r.u32();
        b.entries.push_back(std::move(buff));
    }
    return b;
}

void putBuffs(ByteWriter& w, const Buffs& buffs) {
    checkBuffs(buffs);
    w.putU16(buffs.version);
    w.putU8(static_cast<std::uint8_t>(buffs.entries.size()));
    for (const Buff& b : buffs.entries) {
        w.putString8(b.name);
        w.putU8(b.level);
        w.putU32(b.frames);
        if (hasShieldHealth(b.name, buffs.version))
            w.putU32(b.shieldHealth);
    }
}

Monster readMonster(ByteReader& r, std::uint16_t version, XferTypeBits bits) {
    Monster m;
    m.direction = readDirection(r);
    m.handlers = readCreatureHandlers(r, version, monsterVersionWithoutLost);
    m.unknown1 = r.u32();
    m.roam = r.u8();
    m.status = r.u32();
    m.startHealth = r.f32();
    m.retreat = r.f32();
    m.resume = r.f32();
    m.sight = r.f32();
    m.aggression = r.f32();
    m.escort = readString8(r);
    m.spells = readMonsterSpells(r);
    m.delay = readDelays(r);
    m.escortDistance = r.f32();
    m.spellPower = r.u32();
    m.aim = r.f32();
    m.bomb = readBomb(r);
    m.action = readString8(r);
    m.actionData = readActionData(r);
    m.immortal = r.u8();
    if (bits.subclassBits & shopkeeperSubclassBit)
        m.shop = readShop(r, version);
    m.polygon = r.u32();
    m.subclass = r.u32();
    m.health = r.u16();
    for (auto& f : m.fromType)
        f = r.u8();
    if (bits.subclassBits & femaleNpcSubclassBit) {
        m.color = readColours(r);
        m.voice = readString8(r);
    }
    if (version > 61)
        m.buffs = readBuffs(r);
    if (version > 62 && (bits.subclassBits & woundedNpcSubclassBit))
        m.voice2 = readString8(r);
    if (version > 63)
        m.poison = r.u8();
    return m;
}

void putMonster(ByteWriter& w, const Monster& m, std::uint16_t version, XferTypeBits bits) {
    const bool shopkeeper = bits.subclassBits & shopkeeperSubclassBit;
    const bool female = bits.subclassBits & femaleNpcSubclassBit;
    const bool wounded = version > 62 && (bits.subclassBits & woundedNpcSubclassBit);
    if (m.shop.has_value() != shopkeeper || m.color.has_value() != female || m.voice.has_value() != female ||
        m.voice2.has_value() != wounded)
        throw FormatError("MonsterXfer: optional parts don't match the type");
    checkCreatureParts(m.spells, version > 61 ? &m.buffs : nullptr, m.actionData);

    putDirection(w, m.direction);
    putCreatureHandlers(w, m.handlers, version, monsterVersionWithoutLost);
    w.putU32(m.unknown1);
    w.putU8(m.roam);
    w.putU32(m.status);
    w.putF32(m.startHealth);
    w.putF32(m.retreat);
    w.putF32(m.resume);
    w.putF32(m.sight);
    w.putF32(m.aggression);
    w.putString8(m.escort);
    putMonsterSpells(w, m.spells);
    putDelays(w, m.delay);
    w.putF32(m.escortDistance);
    w.putU32(m.spellPower);
    w.putF32(m.aim);
    putBomb(w, m.bomb);
    w.putString8(m.action);
    putActionData(w, m.actionData);
    w.putU8(m.immortal);
    if (m.shop)
        putShop(w, *m.shop, version);
    w.putU32(m.polygon);
    w.putU32(m.subclass);
    w.putU16(m.health);
    for (std::uint8_t f : m.fromType)
        w.putU8(f);
    if (female) {
        putColours(w, *m.color);
        putOptionalString(w, *m.voice);
    }
    if (version > 61)
        putBuffs(w, m.buffs);
    if (m.voice2)
        putOptionalString(w, *m.voice2);
    if (version > 63)
        w.putU8(m.poison);
}

Npc readNpc(ByteReader& r, std::uint16_t version, XferTypeBits) {
    Npc n;
    n.direction = readDirection(r);
    n.handlers = readCreatureHandlers(r, version, npcVersionWithoutLost);
    n.unknown1 = r.u32();
    n.color = readColours(r);
    n.roam = r.u8();
    n.status = r.u32();
    n.startHealth = r.f32();
    n.retreat = r.f32();
    n.resume = r.f32();
    n.sight = r.f32();
    n.npcWord = r.u16();
    n.aggression = r.f32();
    n.escort = readString8(r);
    n.spells = readMonsterSpells(r);
    n.delay = readDelays(r);
    n.escortDistance = r.f32();
    n.spellPower = r.u32();
    n.strength = r.u8();
    n.speed = r.f32();
    n.aim = r.f32();
    n.bomb = readBomb(r);
    n.action = readString8(r);
    n.actionData = readActionData(r);
    n.immortal = r.u8();
    n.polygon = r.u32();
    n.healthMax = r.u32();
    n.subclass = r.u32();
    n.health = r.u16();
    n.experience = r.f32();
    n.voice = readString8(r);
    if (version > 60)
        n.buffs = readBuffs(r);
    if (version > 61)
        n.poison = r.u8();
    return n;
}

void putNpc(ByteWriter& w, const Npc& n, std::uint16_t version) {
    checkCreatureParts(n.spells, version > 60 ? &n.buffs : nullptr, n.actionData);

    putDirection(w, n.direction);
    putCreatureHandlers(w, n.handlers, version, npcVersionWithoutLost);
    w.putU32(n.unknown1);
    putColours(w, n.color);
    w.putU8(n.roam);
    w.putU32(n.status);
    w.putF32(n.startHealth);
    w.putF32(n.retreat);
    w.putF32(n.resume);
    w.putF32(n.sight);
    w.putU16(n.npcWord);
    w.putF32(n.aggression);
    w.putString8(n.escort);
    putMonsterSpells(w, n.spells);
    putDelays(w, n.delay);
    w.putF32(n.escortDistance);
    w.putU32(n.spellPower);
    w.putU8(n.strength);
    w.putF32(n.speed);
    w.putF32(n.aim);
    putBomb(w, n.bomb);
    w.putString8(n.action);
    putActionData(w, n.actionData);
    w.putU8(n.immortal);
    w.putU32(n.polygon);
    w.putU32(n.healthMax);
    w.putU32(n.subclass);
    w.putU16(n.health);
    w.putF32(n.experience);
    putOptionalString(w, n.voice);
    if (version > 60)
        putBuffs(w, n.buffs);
    if (version > 61)
        w.putU8(n.poison);
}

} // namespace qor::map::xfer

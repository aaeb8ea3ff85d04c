#include "qor/map/xfer_monster_generator.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/format_error.h"
#include "qor/map/object_nesting.h"
#include "qor/map/object_xfer.h"

#include <span>

namespace qor::map::xfer {

namespace {

// Bytes from `position` up to the next multiple of 8.
std::uint64_t paddingTo8(std::uint64_t position) {
    return (8 - position % 8) % 8;
}

// How many records directly follow this one as its inventory.
unsigned inventoryCountOf(const ObjectRecord& record) {
    ObjectXfer x(record.data);
    return x.header.details ? x.header.details->inventoryCount : 0;
}

ObjectRecord readOneRecord(ByteReader& r, std::uint64_t base) {
    ObjectRecord rec;
    rec.typeId = r.u16();
    auto pad = r.take(paddingTo8(base + r.position));
    rec.padding.assign(pad.begin(), pad.end());
    rec.size = r.u32();
    rec.secondWord = r.u32();
    auto data = r.take(rec.size);
    rec.data.assign(data.begin(), data.end());
    return rec;
}

// Walks one object and its inventory through `next`, which gives the
// records in file order (or null when there are none left). Kept as a loop
// over a stack of open inventories, so crafted counts cannot recurse deep.
template <class Next, class TooDeep>
void walkTemplateTree(Next next, TooDeep tooDeep) {
    std::vector<unsigned> open; // records still to come at each open level
    const ObjectRecord* rec = next();
    for (;;) {
        unsigned carried = inventoryCountOf(*rec);
        if (carried) {
            if (open.size() >= maxInventoryDepth)
                tooDeep();
            open.push_back(carried);
        }
        while (!open.empty() && open.back() == 0)
            open.pop_back();
        if (open.empty())
            return;
        --open.back();
        rec = next();
    }
}

void putGeneratorBytes(ByteWriter& w, const std::vector<std::uint8_t>& bytes) {
    w.putU8(static_cast<std::uint8_t>(bytes.size()));
    for (std::uint8_t b : bytes)
        w.putU8(b);
}

// The template's records must read back as exactly one object with its
// inventory, or the generator's later fields would be read from them.
void checkTemplate(const MonsterGenerator::Template& t) {
    std::size_t at = 0;
    auto recordAt = [&](std::size_t i) -> const ObjectRecord& { return i == 0 ? t.record : t.inventory[i - 1]; };
    const std::size_t total = 1 + t.inventory.size();
    for (std::size_t i = 0; i < total; ++i)
        if (recordAt(i).data.size() != recordAt(i).size)
            throw FormatError("MonsterGenerator: template size doesn't match its data");
    walkTemplateTree(
        [&]() -> const ObjectRecord* {
            if (at == total)
                throw FormatError("MonsterGenerator: template inventory doesn't match its inventory counts");
            return &recordAt(at++);
        },
        [] { throw FormatError("MonsterGenerator: template inventory nested too deeply"); });
    if (at != total)
        throw FormatError("MonsterGenerator: template inventory doesn't match its inventory counts");
}

} // namespace

std::vector<std::uint8_t> readGeneratorBytes(ByteReader& r) {
    std::uint8_t count = r.u8();
    if (count > maxGeneratorSlots)
        r.fail("MonsterGenerator: more bytes than the game's buffer holds");
    auto bytes = r.take(count);
    return {bytes.begin(), bytes.end()};
}

void readTemplateRecords(ByteReader& r, std::uint64_t base, std::vector<ObjectRecord>& records) {
    // Each record is looked at before the next one is appended.
    walkTemplateTree(
        [&]() -> const ObjectRecord* {
            records.push_back(readOneRecord(r, base));
            return &records.back();
        },
        [&] { r.fail("MonsterGenerator: template inventory nested too deeply"); });
}

MonsterGenerator readMonsterGenerator(ByteReader& r, std::uint16_t version, std::uint64_t base) {
    MonsterGenerator g;
    g.rates = readGeneratorBytes(r);
    g.alive = r.u8();
    g.most = r.u8();
    g.lastSpawn = r.u32();
    g.onHurt = readScriptHandler(r);
    g.onDie = readScriptHandler(r);
    g.onCollide = readScriptHandler(r);
    g.onSpawn = readScriptHandler(r);
    std::uint8_t groupCount = r.u8();
    if (groupCount > maxGeneratorSlots)
        r.fail("MonsterGenerator: more than three template groups");
    for (unsigned i = 0; i < groupCount; ++i) {
        std::uint8_t templateCount = r.u8();
        if (templateCount > maxGeneratorTemplates)
            r.fail("MonsterGenerator: more than four templates in a group");
        MonsterGenerator::Group& group = g.groups.emplace_back();
        for (unsigned k = 0; k < templateCount; ++k) {
            MonsterGenerator::Template t;
            t.typeName = r.string(r.u8());
            std::vector<ObjectRecord> records;
            readTemplateRecords(r, base, records);
            t.record = std::move(records.front());
            t.inventory.assign(std::make_move_iterator(records.begin() + 1), std::make_move_iterator(records.end()));
            group.push_back(std::move(t));
        }
    }
    if (version >= 62)
        g.limits = readGeneratorBytes(r);
    if (version >= 63)
        g.mode = r.u32();
    return g;
}

void putTemplateRecord(ByteWriter& w, const ObjectRecord& record, std::uint64_t position,
                       const TemplateHook& templateHook) {
    if (record.data.size() != record.size)
        throw FormatError("MonsterGenerator: template size doesn't match its data");
    w.putU16(record.typeId);
    const std::uint64_t n = paddingTo8(position + 2);
    if (record.padding.size() == n)
        w.bytes.insert(w.bytes.end(), record.padding.begin(), record.padding.end());
    else
        w.bytes.insert(w.bytes.end(), n, 0);
    for (std::uint32_t word : {record.size, record.secondWord})
        for (int i = 0; i < 4; ++i)
            w.bytes.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
    if (templateHook)
        templateHook(w, record);
    else
        w.putBytes(record.data.data(), record.data.size());
}

void putMonsterGenerator(ByteWriter& w, const MonsterGenerator& g, std::uint16_t version, std::uint64_t base,
                         const TemplateHook& templateHook) {
    if (g.rates.size() > maxGeneratorSlots || g.limits.size() > maxGeneratorSlots ||
        g.groups.size() > maxGeneratorSlots)
        throw FormatError("MonsterGenerator: more entries than the game holds");
    for (const auto& group : g.groups) {
        if (group.size() > maxGeneratorTemplates)
            throw FormatError("MonsterGenerator: more than four templates in a group");
        for (const auto& t : group)
            checkTemplate(t);
    }

    const std::size_t start = w.bytes.size();
    putGeneratorBytes(w, g.rates);
    w.putU8(g.alive);
    w.putU8(g.most);
    w.putU32(g.lastSpawn);
    putScriptHandler(w, g.onHurt);
    putScriptHandler(w, g.onDie);
    putScriptHandler(w, g.onCollide);
    putScriptHandler(w, g.onSpawn);
    w.putU8(static_cast<std::uint8_t>(g.groups.size()));
    for (const auto& group : g.groups) {
        w.putU8(static_cast<std::uint8_t>(group.size()));
        for (const auto& t : group) {
            w.putString8(t.typeName);
            putTemplateRecord(w, t.record, base + (w.bytes.size() - start), templateHook);
            for (const auto& item : t.inventory)
                putTemplateRecord(w, item, base + (w.bytes.size() - start), templateHook);
        }
    }
    if (version >= 62)
        putGeneratorBytes(w, g.limits);
    if (version >= 63)
        w.putU32(g.mode);
}

} // namespace qor::map::xfer

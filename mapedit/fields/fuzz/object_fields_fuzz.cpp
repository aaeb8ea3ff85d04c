// Applies random fields of objectFields with random values to fixture
// records of every kind at every version the writer takes. No set may
// change the record's kind or make a record the writer refuses, a header
// the header writer refuses, or touch a record of another kind; every
// getter reads any record, kept raw bytes included. The same bytes then
// pick a selection of fixtures, whose shared fields must be the first
// object's in its order with their mixed marks consistent, and a name list
// request, whose sound sets come once each in byte order.

#include "mapedit/fields/field_choices.h"
#include "mapedit/fields/field_options.h"
#include "mapedit/fields/object_fields.h"
#include "mapedit/fields/shared_fields.h"
#include "qor/core/byte_writer.h"
#include "qor/core/format_error.h"
#include "qor/map/object_header.h"
#include "qor/map/xfer_creatures.h"
#include "qor/map/xfer_items.h"
#include "qor/map/xfer_registry.h"
#include "qor/tables/modifier_db.h"
#include "qor/tables/sound_set_db.h"

#include <algorithm>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace xf = qor::map::xfer;
using qor::mapedit::DocObject;
using qor::mapedit::FieldDesc;
using qor::mapedit::FieldValue;

struct Fixture {
    DocObject object;
    qor::map::XferTypeBits bits;
};

bool writes(const DocObject& o, const qor::map::XferTypeBits& bits) {
    try {
        qor::map::writeXfer(o.xfer, o.recordVersion, bits, 0);
        qor::ByteWriter w;
        qor::map::writeObjectHeader(w, o.header);
        return true;
    } catch (const qor::FormatError&) {
        return false;
    }
}

void add(std::vector<Fixture>& out, qor::map::XferRecord rec, std::uint16_t version, qor::map::XferTypeBits bits = {}) {
    for (bool details : {false, true}) {
        DocObject o;
        o.typeName = details ? "Emerald" : "Thing";
        o.recordVersion = version;
        o.header.version = details ? 64 : 61;
        o.header.detailsFlag = details ? 1 : 0;
        if (details) {
            o.header.details.emplace();
            o.header.details->onPickup.emplace();
            o.header.details->decay = 0;
        }
        o.xfer = rec;
        if (writes(o, bits))
            out.push_back({std::move(o), bits});
    }
}

template <std::size_t I = 0>
void addEveryKind(std::vector<Fixture>& out) {
    if constexpr (I < qor::map::xferKindCount) {
        using Rec = std::variant_alternative_t<I, qor::map::XferRecord>;
        const auto& entry = qor::map::xferReaders[I];
        for (std::uint16_t v = 60; v <= entry.version; ++v)
            add(out, Rec{}, v);
        addEveryKind<I + 1>(out);
    }
}

const std::vector<Fixture>& fixtures() {
    static const std::vector<Fixture> all = [] {
        std::vector<Fixture> out;
        addEveryKind(out);
        const qor::map::XferTypeBits staff{xf::wandClassBit, 0x10000};
        for (std::uint16_t v = 60; v <= 64; ++v) {
            xf::Weapon w;
            w.charges = xf::WeaponCharges{1, 2, 3};
            add(out, w, v, staff);
        }
        // Monsters with and without each optional part their type calls for.
        for (std::uint16_t v = 60; v <= 64; ++v)
            for (unsigned parts = 0; parts < 8; ++parts) {
                xf::Monster m;
                qor::map::XferTypeBits bits;
                if (parts & 1) {
                    m.shop.emplace();
                    bits.subclassBits |= xf::shopkeeperSubclassBit;
                }
                if (parts & 2) {
                    m.color.emplace();
                    m.voice = "Maiden";
                    bits.subclassBits |= xf::femaleNpcSubclassBit;
                }
                if (parts & 4) {
                    m.voice2 = "Wounded";
                    bits.subclassBits |= xf::woundedNpcSubclassBit;
                }
                add(out, m, v, bits);
            }
        add(out, xf::RawBytes{{1, 2, 3}}, 59);
        // Every kind must be there, monsters with each part among them: a
        // fixture the writer refused would silently narrow the search.
        std::vector<bool> seen(std::variant_size_v<qor::map::XferRecord>);
        std::size_t monsters = 0;
        for (const Fixture& fx : out) {
            seen[fx.object.xfer.index()] = true;
            monsters += std::holds_alternative<xf::Monster>(fx.object.xfer) ? 1 : 0;
        }
        for (std::size_t k = 0; k < seen.size(); ++k)
            if (!seen[k]) {
                std::fprintf(stderr, "no fixture of kind %zu\n", k);
                std::abort();
            }
        // Five versions with and without details, each part at least once.
        if (monsters < 2 * 5 * 2) {
            std::fprintf(stderr, "only %zu monster fixtures\n", monsters);
            std::abort();
        }
        return out;
    }();
    return all;
}

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    template <class T>
    T take() {
        T v{};
        const std::size_t n = size < sizeof v ? size : sizeof v;
        std::memcpy(&v, data, n);
        data += n;
        size -= n;
        return v;
    }
};

FieldValue randomValue(Input& in) {
    FieldValue v;
    v.i = in.take<std::int64_t>();
    v.f = in.take<double>();
    v.g = in.take<double>();
    const std::size_t length = in.take<std::uint16_t>() % 1500;
    v.s.assign(length, static_cast<char>(in.take<std::uint8_t>()));
    v.rgb = {in.take<std::uint8_t>(), in.take<std::uint8_t>(), in.take<std::uint8_t>()};
    return v;
}

// Which optional parts a record holds: no field adds or removes one.
std::vector<bool> optionalParts(const DocObject& o) {
    std::vector<bool> parts;
    parts.push_back(o.header.details.has_value());
    if (o.header.details) {
        parts.push_back(o.header.details->onPickup.has_value());
        parts.push_back(o.header.details->decay.has_value());
    }
    if (const auto* w = std::get_if<xf::Weapon>(&o.xfer))
        parts.push_back(w->charges.has_value());
    if (const auto* m = std::get_if<xf::Monster>(&o.xfer)) {
        parts.push_back(m->shop.has_value());
        parts.push_back(m->color.has_value());
        parts.push_back(m->voice.has_value());
        parts.push_back(m->voice2.has_value());
    }
    return parts;
}

[[noreturn]] void fail(const char* what, const FieldDesc& f, const Fixture& fx) {
    std::fprintf(stderr, "%s %s on kind %zu version %u\n", f.key.c_str(), what, fx.object.xfer.index(),
                 static_cast<unsigned>(fx.object.recordVersion));
    std::abort();
}

bool boundToKind(const FieldDesc& f) {
    return f.key.rfind("header.", 0) != 0 && f.key != "treasure.gold";
}

[[noreturn]] void failed(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Up to eight fixtures under ids 1 to 8, selected by ids 0 to 9 (0 and 9
// are never in the document), repeats allowed.
void checkSharedFields(Input& in, const DocObject& changed) {
    const auto& all = fixtures();
    qor::mapedit::MapDocument doc;
    const unsigned count = in.take<std::uint8_t>() % 9;
    for (std::uint32_t id = 1; id <= count; ++id)
        doc.objects[id] = id == 1 ? changed : all[in.take<std::uint16_t>() % all.size()].object;
    std::vector<std::uint32_t> ids(in.take<std::uint8_t>() % 6);
    for (std::uint32_t& id : ids)
        id = in.take<std::uint8_t>() % 10;
    const auto shared = qor::mapedit::sharedFields(doc, ids, {});
    if (ids.empty() || !doc.objects.count(ids.front())) {
        if (!shared.empty())
            failed("shared fields without a first object");
        return;
    }
    const DocObject& first = doc.objects.at(ids.front());
    const auto base = qor::mapedit::objectFields(first, {});
    std::size_t at = 0;
    for (const auto& s : shared) {
        while (at < base.size() && base[at].key != s.field.key)
            ++at;
        if (at == base.size())
            failed("a shared field out of the first object's order");
        ++at;
        if (s.mixedBits != 0 && (!s.mixed || s.field.kind != qor::mapedit::FieldKind::Flags))
            failed("mixed bits on a field that is not mixed flags");
        const FieldValue v = s.field.get(first);
        if (!(v == s.value) && v.f == v.f && v.g == v.g)
            failed("a shared value that is not the first object's");
    }
}

void checkChoices(Input& in) {
    qor::things::ModifierDb modifiers;
    qor::things::SoundSetDb sounds;
    const char* const sections[] = {"EFFECTIVENESS", "MATERIAL", "ENCHANTMENT", "enchantment"};
    for (unsigned k = in.take<std::uint8_t>() % 12; k > 0; --k) {
        qor::things::Modifier m;
        m.name = std::string(1 + in.take<std::uint8_t>() % 3, static_cast<char>(in.take<std::uint8_t>()));
        m.section = sections[in.take<std::uint8_t>() % 4];
        m.allowedWeapons = in.take<std::uint32_t>();
        m.allowedArmor = in.take<std::uint32_t>();
        m.allowedPosition = in.take<std::uint8_t>() % 5;
        modifiers.modifiers.push_back(std::move(m));
        sounds.records.push_back(
            {std::string(in.take<std::uint8_t>() % 3, static_cast<char>(in.take<std::uint8_t>())), {}});
    }
    const char* const types[] = {"Longsword", "Bow", "ChainTunic", "LeatherBoots", "Apple", ""};
    const auto kind = static_cast<qor::mapedit::FieldKind>(in.take<std::uint8_t>());
    const qor::mapedit::FieldContext context{nullptr, &modifiers, &sounds};
    const auto names =
        qor::mapedit::fieldChoices(kind, context, types[in.take<std::uint8_t>() % 6], in.take<std::int32_t>());
    const auto k = static_cast<unsigned>(kind);
    if ((k < 7 || k > 13) && !names.empty())
        failed("names for a kind without a list");
    if (kind == qor::mapedit::FieldKind::SoundSet &&
        std::adjacent_find(names.begin(), names.end(), [](auto& a, auto& b) { return !(a < b); }) != names.end())
        failed("sound sets not once each in byte order");
    if (kind == qor::mapedit::FieldKind::Modifier && names.size() > modifiers.modifiers.size())
        failed("more modifiers than the table holds");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& all = fixtures();
    Input in{data, size};
    Fixture fx = all[in.take<std::uint16_t>() % all.size()];
    const Fixture& other = all[in.take<std::uint16_t>() % all.size()];
    const qor::mapedit::FieldContext context{};
    while (in.size > 0) {
        const auto fields = qor::mapedit::objectFields(fx.object, context);
        const FieldDesc& f = fields[in.take<std::uint16_t>() % fields.size()];
        const FieldValue value = randomValue(in);
        const std::size_t kind = fx.object.xfer.index();
        const std::vector<bool> parts = optionalParts(fx.object);
        f.set(fx.object, value);
        if (optionalParts(fx.object) != parts)
            fail("added or removed an optional part", f, fx);
        if (fx.object.xfer.index() != kind)
            fail("changed the record's kind", f, fx);
        if (!writes(fx.object, fx.bits))
            fail("made a record the writer refuses", f, fx);
        for (const FieldDesc& g : qor::mapedit::objectFields(fx.object, context))
            (void)g.get(fx.object);
        // A field bound to one kind leaves every other kind's record alone.
        if (boundToKind(f) && other.object.xfer.index() != kind) {
            DocObject copy = other.object;
            f.set(copy, value);
            if (!(copy == other.object))
                fail("changed another kind's record", f, other);
            if (!(f.get(copy) == FieldValue{}))
                fail("read another kind's record", f, other);
        }
    }
    Input again{data, size};
    checkSharedFields(again, fx.object);
    checkChoices(again);
    return 0;
}

#include "qor/map/modifier_names.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"

namespace qor::map::xfer {

namespace {

void putName(ByteWriter& w, const std::string& name) {
    if (name.empty())
        w.putU8(0);
    else
        w.putString8(name);
}

} // namespace

ModifierNames readModifierNames(ByteReader& r) {
    ModifierNames m;
    m.effectiveness = r.string(r.u8());
    m.material = r.string(r.u8());
    m.enchantment1 = r.string(r.u8());
    m.enchantment2 = r.string(r.u8());
    return m;
}

void putModifierNames(ByteWriter& w, const ModifierNames& m) {
    putName(w, m.effectiveness);
    putName(w, m.material);
    putName(w, m.enchantment1);
    putName(w, m.enchantment2);
}

} // namespace qor::map::xfer
